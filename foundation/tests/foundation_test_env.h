#pragma once

#include <QString>

// The private folder the foundation tests run in: HOME, XDG_CONFIG_HOME,
// XDG_CACHE_HOME, XDG_DATA_HOME and XDG_RUNTIME_DIR all point below it, so
// no test touches the real user's settings or folders.
QString foundationTestRoot();

// Runs this test program again as a child with the given arguments (the
// child branch is in main) and returns its exit code.
int runTestChild(const QStringList& arguments);
