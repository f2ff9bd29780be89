/*
 * Checks that the texts StatusText gives for the named statuses differ from one another, from the
 * success text and from the text an unnamed negative code gets.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "base/engine_status.h"

namespace {

using namespace engine;

// Every named status reads as itself: none falls through to the generic
// text, and no two share one.
TEST(StatusText, NamesEveryStatusApart) {
    const int named[] = {kStatusBadArgument,     kStatusFailed,         kStatusNotFound,         kStatusNoResult,
                         kStatusCancelled,       kStatusNotMonochrome,  kStatusNoImage,          kStatusNoOptions,
                         kStatusPictureTooLarge, kStatusPictureTooThin, kStatusPictureBeyondFile};
    std::set<std::string> texts;
    for (const int status : named) {
        const std::string text = StatusText(status);
        // -7 fetches the generic text, pinned to "failure" at the end; a named status that got
        // this text would be indistinguishable from an unknown code.
        EXPECT_NE(text, StatusText(-7)) << status;
        EXPECT_NE(text, StatusText(kStatusOk)) << status;
        EXPECT_TRUE(texts.insert(text).second) << status << " repeats \"" << text << "\"";
    }
    EXPECT_STREQ(StatusText(kStatusOk), "success");
    EXPECT_STREQ(StatusText(17), "success") << "a positive count is success";
    EXPECT_STREQ(StatusText(-7), "failure");
}

}  // namespace
