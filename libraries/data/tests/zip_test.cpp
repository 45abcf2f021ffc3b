// Reading entries under the traditional ZIP encryption.
#include "data/zip.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "support/fixtures.h"

namespace {

// Its password check is one byte, so about one wrong password in 256 passes it and the entry
// fails later, while inflating: that must still read as a wrong password, never as a bare zlib
// error.
TEST(EncryptedEntry, EveryWrongPasswordIsReportedAsOne) {
    const std::string data(20000, 'x');
    const pindle::data::ZipArchive zip = pindle::data::ZipArchive::openBuffer(
        pindle_test::zipBytes({{"a.ogg", data}}, "right"), "inner");
    ASSERT_EQ(zip.read("a.ogg", "right"), data);
    int pastTheCheck = 0;
    for (int i = 0; i < 5000; ++i) {
        const std::string wrong = "wrong" + std::to_string(i);
        try {
            zip.read("a.ogg", wrong.c_str());
            ADD_FAILURE() << wrong << " was taken";
        } catch (const std::runtime_error& e) {
            const std::string message = e.what();
            EXPECT_NE(message.find("Wrong password provided"), std::string::npos) << message;
            if (message.find("damaged") != std::string::npos) ++pastTheCheck;
        }
    }
    // Otherwise this test did not reach the case it is for.
    EXPECT_GT(pastTheCheck, 0);
}

}  // namespace
