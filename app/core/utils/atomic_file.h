#pragma once

#include "core/utils/fs.h"

#include <QByteArray>
#include <QString>

// Replaces target with content so that a crash at any moment leaves either the old or
// the new complete file under the target name, never a torn one. The new file has mode 600.
void writeAtomic(const QString &target, const QByteArray &content);
// The same, for content handed over piece by piece.
void writeAtomic(const QString &target, const Fs::ContentProducer &produce);
