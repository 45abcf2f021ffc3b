// The window's app id: the installed one unless PINDLE_APP_ID names a valid other.
#include "startup/app_id.h"

#include <gtest/gtest.h>

#include <sstream>

namespace {

// Unset and empty fall back without a word, while a value that is set but malformed falls back
// with a message. `told` marks that difference, and each row gets its own stream so one message
// cannot satisfy the next row.
TEST(AppId, TakesAValidIdFromTheEnvironmentAndOtherwiseTheInstalledOne) {
    struct Case {
        const char* env;
        std::string id;
        bool told;
    };
    const Case cases[] = {
        {nullptr, "com.quorvane.pindle", false},
        {"", "com.quorvane.pindle", false},
        {"com.quorvane.pindle.Devel", "com.quorvane.pindle.Devel", false},
        {"org.example.my-app_2", "org.example.my-app_2", false},
        {"pindle", "com.quorvane.pindle", true},
        {"com..pindle", "com.quorvane.pindle", true},
        {"com.quorvane.", "com.quorvane.pindle", true},
        {"com.9lives", "com.quorvane.pindle", true},
        {"com.quorvane/../x", "com.quorvane.pindle", true},
        {"com.quorvane.pindle\n", "com.quorvane.pindle", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.env ? c.env : "(unset)");
        std::ostringstream err;
        EXPECT_EQ(vantor::appIdFrom(c.env, err), c.id);
        EXPECT_EQ(!err.str().empty(), c.told) << err.str();
    }
    std::ostringstream err;
    // Swapping the character at index 3 for a dot keeps the string at 256 characters: "aaa", a
    // dot, then 252 more letters. Both parts are well formed, so length alone is what the message
    // must be about.
    vantor::appIdFrom(std::string(256, 'a').replace(3, 1, ".").c_str(), err);
    EXPECT_NE(err.str().find("is not an application id"), std::string::npos);
}

}  // namespace
