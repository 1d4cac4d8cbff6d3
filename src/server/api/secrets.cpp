// Secrets through libsodium.
#include "server/api/secrets.h"

#include <sodium.h>

#include <vector>

namespace server {
namespace {

std::string Hex(const unsigned char* data, size_t size) {
    // sodium_bin2hex also writes a closing NUL and needs room for it: 16 bytes take 33 characters,
    // and dropping the NUL leaves 32.
    std::string out(size * 2 + 1, '\0');
    sodium_bin2hex(out.data(), out.size(), data, size);
    out.pop_back();
    return out;
}

}  // namespace

// sodium_init gives 0 the first time, 1 when it has already run and -1 on failure, so a repeated
// call still counts as started.
bool StartSecrets() { return sodium_init() >= 0; }

std::string RandomHex(size_t bytes) {
    std::vector<unsigned char> raw(bytes);
    randombytes_buf(raw.data(), raw.size());
    return Hex(raw.data(), raw.size());
}

uint64_t RandomU64() {
    uint64_t v = 0;
    randombytes_buf(&v, sizeof v);
    return v;
}

std::string RandomCode(size_t length) {
    std::string code;
    for (size_t i = 0; i < length; ++i) {
        // randombytes_uniform draws evenly below the alphabet's 31 characters. A random byte taken
        // modulo 31 would favour the first eight, as 256 is 8 * 31 + 8.
        code += kCodeAlphabet[randombytes_uniform(static_cast<uint32_t>(kCodeAlphabet.size()))];
    }
    return code;
}

std::string HashSecret(std::string_view secret, HashCost cost) {
    char hash[crypto_pwhash_STRBYTES];
    const bool least = cost == HashCost::Least;
    const auto ops = least ? crypto_pwhash_OPSLIMIT_MIN : crypto_pwhash_OPSLIMIT_INTERACTIVE;
    const auto mem = least ? crypto_pwhash_MEMLIMIT_MIN : crypto_pwhash_MEMLIMIT_INTERACTIVE;
    // The string written here carries its own salt and cost limits, so SecretMatches needs no
    // HashCost and checks hashes of either cost. Failure usually means the memory could not be
    // had; callers must test for empty.
    if (crypto_pwhash_str(hash, secret.data(), secret.size(), ops, mem) != 0) {
        return {};
    }
    return hash;
}

bool SecretMatches(const std::string& hash, std::string_view secret) {
    // The verifier reads a NUL-terminated string of at most crypto_pwhash_STRBYTES, NUL included,
    // so an empty or longer one is turned away first.
    if (hash.empty() || hash.size() >= crypto_pwhash_STRBYTES) return false;
    return crypto_pwhash_str_verify(hash.c_str(), secret.data(), secret.size()) == 0;
}

Digester::Digester(const std::string& keyHex) {
    size_t length = 0;
    ready_ = keyHex.size() == 64 &&
             sodium_hex2bin(key_, sizeof key_, keyHex.data(), keyHex.size(), nullptr, &length,
                            nullptr) == 0 &&
             length == sizeof key_;
}

std::string Digester::Digest(std::string_view text) const {
    unsigned char out[32];
    crypto_generichash(out, sizeof out, reinterpret_cast<const unsigned char*>(text.data()),
                       text.size(), key_, sizeof key_);
    return Hex(out, sizeof out);
}

std::string RecordDigest(std::string_view bytes) {
    unsigned char out[32];
    crypto_generichash(out, sizeof out, reinterpret_cast<const unsigned char*>(bytes.data()),
                       bytes.size(), nullptr, 0);
    return Hex(out, sizeof out);
}

}  // namespace server
