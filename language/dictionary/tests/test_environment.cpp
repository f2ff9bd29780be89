#include "language/dictionary/tests/test_support.h"

#include "testkit/temp_dir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

namespace {

void createApplication() {
    static int argc = 1;
    static char name[] = "dictionary_tests";
    static char* argv[] = {name, nullptr};
    static QCoreApplication* app = [] {
        // Private folders: nothing of the user's settings is touched.
        static testkit::TempDir home;
        setenv("XDG_CONFIG_HOME", (home.path() / "config").string().c_str(), 1);
        setenv("XDG_RUNTIME_DIR", home.path().string().c_str(), 1);
        return new QCoreApplication(argc, argv);
    }();
    (void)app;
}

// The application object exists before any test makes its stub site.
class ApplicationEnvironment : public ::testing::Environment {
public:
    void SetUp() override { createApplication(); }
};

[[maybe_unused]] ::testing::Environment* const kEnvironment =
    ::testing::AddGlobalTestEnvironment(new ApplicationEnvironment);

}  // namespace
