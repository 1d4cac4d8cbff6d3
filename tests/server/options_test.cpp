// ivorela-server's command line: what each option takes, and a bad value named, not guessed.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "server/server_options.h"

namespace {

// Each row checks the error text alone: an empty errorHas asks for no error, and other text must
// appear somewhere in the message, so its wording may change as long as it still names the option.
// A second parse then looks at the values that come out.
TEST(ServerOptions, GoodLinesAreTakenAndBadOnesNamed) {
    struct Case {
        std::vector<std::string> args;
        std::string errorHas;  // empty: accepted
    };
    const std::vector<Case> cases = {
        {{}, ""},
        {{"--listen", "127.0.0.1:9000", "--workers", "3", "--io-threads", "8"}, ""},
        {{"--address-limit", "0", "--proxy", "127.0.0.1", "--proxy", "::1"}, ""},
        {{"--listen", "0.0.0.0:9000"}, "--public"},
        {{"--listen", "0.0.0.0:9000", "--public"}, ""},
        {{"--workers", "0"}, "--workers"},
        {{"--io-threads", "65"}, "--io-threads"},
        {{"--address-limit", "-1"}, "--address-limit"},
        {{"--proxy", "proxy.internal"}, "--proxy"},
        {{"--proxy"}, "needs a value"},
        {{"--cors", "ivorela.example.com"}, "--cors"},
        {{"--colour"}, "unknown option --colour"},
    };
    for (const Case& c : cases) {
        const server::ParsedServerOptions p = server::ParseServerOptions(c.args);
        std::string line;
        for (const std::string& a : c.args) line += a + " ";
        if (c.errorHas.empty()) {
            EXPECT_EQ(p.error, "") << line;
        } else {
            EXPECT_NE(p.error.find(c.errorHas), std::string::npos) << line << ": " << p.error;
        }
    }
    const server::ServerOptions o = server::ParseServerOptions({"--address-limit", "0", "--proxy",
                                                                "0:0::1", "--io-threads", "8"})
                                        .options;
    EXPECT_EQ(o.addressLimit, 0.0);
    EXPECT_EQ(o.proxies, std::vector<std::string>{"::1"});  // as a connection's peer is written
    EXPECT_EQ(o.ioThreads, 8u);
}

}  // namespace
