// The services' secrets: random tokens, a player's secret hashed slowly for keeping (and checked
// against that hash), and keyed digests of records and transfer codes, from libsodium.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace server {

// Once, before any other call; false when libsodium cannot start.
bool StartSecrets();

// `bytes` random bytes as lowercase hex.
std::string RandomHex(size_t bytes);
uint64_t RandomU64();
// `length` characters of the transfer codes' alphabet: no 0, O, 1, I or L to misread.
std::string RandomCode(size_t length);
inline constexpr std::string_view kCodeAlphabet = "23456789ABCDEFGHJKMNPQRSTUVWXYZ";

// How much a secret's hash costs to make and to check: libsodium's interactive limits for the
// services, its least for tests that make many players.
enum class HashCost : uint8_t { Interactive, Least };

// A slow, salted hash for keeping (Argon2id); empty on failure.
std::string HashSecret(std::string_view secret, HashCost cost = HashCost::Interactive);
bool SecretMatches(const std::string& hash, std::string_view secret);

// A keyed BLAKE2b digest (32 bytes, as hex) under the server's own key: the same text gives the
// same digest on this server, and nobody without the key can compute one.
class Digester {
public:
    // `key` is 32 bytes as hex (the server keeps it in its data folder).
    explicit Digester(const std::string& keyHex);
    std::string Digest(std::string_view text) const;
    bool Ready() const { return ready_; }

private:
    unsigned char key_[32] = {};
    bool ready_ = false;
};

// The digest of a record's bytes, unkeyed: anyone can compute it to name a record.
std::string RecordDigest(std::string_view bytes);

}  // namespace server
