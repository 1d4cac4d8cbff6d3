// Runs: tickets that carry a run's seeds, a record checked and replayed by a worker before its
// score posts, and the records of posted runs for anyone to watch.
#include <nlohmann/json.hpp>

#include "platform/random.h"
#include "platform/run_record.h"
#include "platform/run_shelf.h"
#include "replay/replay.h"
#include "server/api/call.h"
#include "server/api/week.h"

namespace server {
namespace {

using nlohmann::json;

// The state a generator seeded with `seed` starts from.
engine::RandomState SeededState(uint64_t seed) { return engine::Random(seed).State(); }

// Why a ticket does not carry this run, or nothing when it does.
std::optional<std::string> TicketRefusal(const Ticket& ticket, int64_t player, Millis now,
                                         Millis lifetime, const engine::RunRecord& record) {
    // The first check that fails names the refusal, so the order sets which reason a player reads
    // when several apply. VerifyAndPost passes these words on unchanged in a 422.
    if (ticket.player != player) return "the ticket is another player's";
    if (ticket.run) return "the ticket was used by another run";
    // A ticket exactly as old as the lifetime still passes. With the default of seven days,
    // 604800000 ms is accepted and 604800001 ms is refused.
    if (now - ticket.issued > lifetime) return "the ticket is out of date";
    // The record holds generator states, not seeds, so each seed is run through a fresh generator
    // and the states are compared. Both must match: engineSeed gives engineRandom and gameSeed
    // gives progressRandom. A swapped pair would be refused.
    if (!(record.start.engineRandom == SeededState(ticket.engineSeed)) ||
        !(record.start.progressRandom == SeededState(ticket.gameSeed))) {
        return "the run did not start from its ticket's seeds";
    }
    return std::nullopt;
}

// What a replay that does not match says of the record.
std::string Divergence(const engine::RunRecord& record, const replay::ReplayOutcome& outcome) {
    const engine::RunClaim& got = outcome.replayed;
    // When the replay stopped at the claimed last frame and counted as many frames itself, the
    // inputs ran to the end and the claim is what differs. With 5000 frames claimed, a stop at
    // 5000 gives the score message, while a stop at 1200 gives "diverges at frame 1200".
    if (outcome.frame == record.claim.frames && got.frames == record.claim.frames) {
        return "the record claims more than its replay gives: score " +
               std::to_string(record.claim.score) + " claimed, " + std::to_string(got.score) +
               " replayed";
    }
    return "the record diverges from its replay at frame " + std::to_string(outcome.frame);
}

}  // namespace

// Runs for a known player: call.player must be set before this is reached. The ticket it stores is
// what PostRun later looks up by id and TicketRefusal compares with the record.
void Service::IssueTicket(Call& call) {
    // The earliest issue time that TicketRefusal would still accept, so tickets past their
    // lifetime need not count against the player's hand.
    const Millis since = Now() - config_.ticketLifetime;
    // The limit is cast to a signed type to match the store's count. With the default of 10, a
    // player holding 9 gets a tenth and one holding 10 gets a 429.
    if (store_.UnusedTickets(call.player, since) >= static_cast<int64_t>(config_.ticketsInHand)) {
        return Answer(call,
                      Error(429, "a player holds at most " + std::to_string(config_.ticketsInHand) +
                                     " unused tickets; play on one first"));
    }
    Ticket t;
    t.id = RandomHex(16);
    t.player = call.player;
    t.engineSeed = RandomU64();
    t.gameSeed = RandomU64();
    t.issued = Now();
    store_.AddTicket(t);
    // The seeds travel as decimal strings because they use all 64 bits. A JSON reader that keeps
    // numbers as doubles would round those above 2^53, and the run would then start from other
    // states than its ticket's.
    Answer(call, Json(201, {{"ticket", t.id},
                            {"seeds", {std::to_string(t.engineSeed), std::to_string(t.gameSeed)}},
                            {"expires", Iso8601(t.issued + config_.ticketLifetime)}}));
}

// Settles what needs neither decoding the record nor replaying it: rate, body shape, size, base64,
// a repeat, an unknown ticket. Each refusal answers the call and returns, and VerifyAndPost takes
// over the duty to answer the rest.
void Service::PostRun(Call& call) {
    if (!Allowed(call, runs_, "runs:" + std::to_string(call.player))) return;
    // With exceptions turned off, malformed JSON gives a discarded value. That is not an object,
    // so it falls into the 400 below.
    const json body = json::parse(call.request.body, nullptr, false);
    if (!body.is_object() || !body.contains("ticket") || !body["ticket"].is_string() ||
        !body.contains("record") || !body["record"].is_string()) {
        return Answer(call,
                      Error(400, "the body is {\"ticket\": \"...\", \"record\": \"BASE64\"}"));
    }
    const std::string text = body["record"].get<std::string>();
    // Base64 writes four characters for three bytes, the last group padded. 65536 bytes make 21846
    // groups, so text over 87384 characters is refused before any of it is decoded.
    if (text.size() > (kMaxRecordBytes + 2) / 3 * 4)
        return Answer(call, Error(413, "a record is at most 64 KB"));
    std::optional<std::string> bytes = engine::FromBase64(text);
    if (!bytes) return Answer(call, Error(400, "the record is not base64"));
    // The same record sent again is the run it made.
    if (std::optional<Run> same = store_.FindRunByHash(RecordDigest(*bytes))) {
        PostOutcome outcome;
        outcome.status = PostStatus::Same;
        outcome.run = *same;
        return Answer(call, RunPosted(outcome, 200));
    }
    const std::optional<Ticket> ticket = store_.FindTicket(body["ticket"].get<std::string>());
    if (!ticket) return Answer(call, Error(422, "no such ticket"));
    // The ticket goes along as a copy read at this moment. Another run may use it while this one
    // waits for a worker, which is why the store's answer is looked at again after the replay.
    VerifyAndPost(call, std::move(*bytes), *ticket);
}

// The checks that need no replay first, on this thread; the replay on a worker.
void Service::VerifyAndPost(Call& call, std::string bytes, Ticket ticket) {
    std::string error;
    std::optional<engine::RunRecord> record = engine::DecodeRunRecord(bytes, error);
    // Captures the call by reference, so it serves the checks on this thread and must not be
    // carried into the worker's job.
    const auto refuse = [&](const std::string& kind, const std::string& why) {
        metrics_.Refused(kind);
        Answer(call, Error(422, why));
    };
    if (!record) return refuse("unreadable", "the record is " + error);
    if (const std::string why = replay::RefusalOf(*record); !why.empty())
        return refuse("simulation", why);
    if (auto why = TicketRefusal(ticket, call.player, Now(), config_.ticketLifetime, *record))
        return refuse("ticket", *why);
    if (!record->finished) return refuse("unfinished", "the run did not reach its result screen");
    // Copying self into the job keeps the call alive in the queue and through the job. Answer
    // drops call.self, and without this copy the reference c would dangle from then on.
    std::shared_ptr<Call> keep = call.self;
    workers_.Post([this, keep, bytes = std::move(bytes), record = std::move(*record), ticket] {
        Call& c = *keep;
        const replay::ReplayOutcome outcome = replay::Replay(record);
        if (outcome.verdict != replay::Verdict::Matches) {
            metrics_.Refused("diverges");
            return Answer(c, Error(422, Divergence(record, outcome)));
        }
        // The run is built from the claim, which may be trusted as numbers only because the replay
        // has just matched it.
        NewRun run;
        run.player = c.player;
        run.ticket = ticket.id;
        run.record = bytes;
        // Must be the same digest of the same decoded bytes that PostRun searches by, or a record
        // sent again would not be found.
        run.recordHash = RecordDigest(bytes);
        run.level = record.start.level;
        run.score = record.claim.score;
        run.frames = record.claim.frames;
        run.posted = Now();
        run.week = WeekOf(run.posted);
        const PostOutcome posted = store_.PostRun(run);
        // Two records on one ticket can both pass the earlier check while neither is stored. The
        // store decides between them here.
        if (posted.status == PostStatus::TicketUsed) {
            metrics_.Refused("ticket");
            return Answer(c, Error(422, "the ticket was used by another run"));
        }
        if (posted.status == PostStatus::Failed)
            return Answer(c, Error(503, "the run could not be stored; send it again"));
        // A run the store already had reaches neither the boards nor the verified count. For a new
        // one the boards are told first, since RunPosted asks them for the ranks it reports.
        if (posted.status == PostStatus::Posted) {
            boards_.Posted(posted.run, posted.bests);
            metrics_.Verified();
        }
        Answer(c, RunPosted(posted, posted.status == PostStatus::Posted ? 201 : 200));
    });
}

// Shared by a new run and a repeated one. The ranks belong to the run's player, not to the run, so
// a weaker run may be answered with the place of a better one.
Response Service::RunPosted(const PostOutcome& outcome, int status) {
    const Run& run = outcome.run;
    const std::optional<size_t> rank = boards_.RankOf(run.level, "all", run.player);
    // Asks for the current week, not the week of the run. A record sent again a week later gets
    // the player's place on the new week's board, or null if there is none.
    const std::optional<size_t> weekRank = boards_.RankOf(run.level, WeekOf(Now()), run.player);
    json body = {{"run", std::to_string(run.id)}, {"level", run.level}, {"score", run.score}};
    body["rank"] = rank ? json(*rank) : json(nullptr);
    body["weekRank"] = weekRank ? json(*weekRank) : json(nullptr);
    return Json(status, body);
}

void Service::RunRecordBytes(Call& call, int64_t run) {
    const std::optional<std::string> bytes = store_.RunRecord(run);
    if (!bytes) return Answer(call, Error(404, "no such run"));
    Response r;
    r.contentType = "application/octet-stream";
    r.body = *bytes;
    Answer(call, std::move(r));
}

}  // namespace server
