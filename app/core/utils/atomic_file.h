#pragma once

#include "core/utils/fs.h"

#include <QByteArray>
#include <QString>

// The two ways this app writes a file. Both leave it with mode 600 and its content on the
// disk (not only handed to the system) before they return.

// Where writeAtomic's content waits, and what it does when the rename over the target is
// refused.
struct AtomicWrite {
    // A sibling of the target; empty means target + "." + a microsecond stamp + ".part".
    QString temporary;
    // Move the target aside to a ".backup" sibling and try again: for the vault's own files,
    // not for files another program reads.
    bool moveTargetAside = true;
};

// Replaces target with content so that a crash at any moment leaves either the old or
// the new complete file under the target name, never a torn one. No path out of here
// leaves the temporary file behind.
void writeAtomic(const QString &target, const QByteArray &content, const AtomicWrite &how = {});
// The same, for content handed over piece by piece.
void writeAtomic(const QString &target, const Fs::ContentProducer &produce, const AtomicWrite &how = {});

// Creates or truncates path and writes content straight into it, creating missing parent
// directories: for a file that a reader expects to be written in place, and for files
// staged in a private directory that is swapped in as a whole.
void writeInPlace(const QString &path, const QByteArray &content);

// Moves a file that does not read as what it should be out of the way, to a sibling named
// path + "." + a microsecond stamp + ".damaged" (mode 600), so that its bytes can still be
// recovered by hand instead of being overwritten. Returns the new name.
QString setDamagedAside(const QString &path);
