#pragma once

#include <QUrl>

#include <optional>

// What a browser opens for a page address the demo web service handed out: the same page over
// plain HTTP (the app takes only https pages); none for a page of any other origin. Qt Core
// only, so that the demo window links just what the shipped program links.
std::optional<QUrl> demoBrowserAddress(const QUrl &service, const QUrl &page);
