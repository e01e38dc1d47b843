#pragma once

#include <QString>

// Owner-only modes for vault entries. A failing change is ignored: the entry keeps
// whatever mode the system gave it.
namespace FilePerm {

void restrictFile(const QString &path); // 600
void restrictDir(const QString &path);  // 700

} // namespace FilePerm
