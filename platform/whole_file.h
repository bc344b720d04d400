// A file written whole: into a temporary file beside it, then put in its
// place, so that a failure leaves the old file (or none) and never half a one.
#pragma once

#include <QByteArray>
#include <QString>

enum class WholeFileResult { Written, CannotCreate, CannotWrite };

WholeFileResult WriteWholeFile(const QString &path, const QByteArray &content);
