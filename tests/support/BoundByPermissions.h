#pragma once

#include <QString>
#include <functional>

namespace TestSupport {

// Runs fn on a thread of its own that file permissions bind as they bind an ordinary user, so a
// test can meet a folder that refuses new files wherever it runs: as root, the thread drops the
// capabilities that let root past permissions (Linux keeps capabilities per thread); as anyone
// else, nothing changes. Returns an empty text, or why the thread could not be set up, for the
// test to skip with. An exception of fn is thrown again here.
QString runBoundByPermissions(const std::function<void()> &fn);

} // namespace TestSupport
