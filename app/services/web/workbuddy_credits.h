#pragma once

#include <QString>

// Remaining credits and edition of one account as last fetched from the web service.
struct WorkBuddyCredits {
    double remaining = 0.0;
    QString editionType;

    bool operator==(const WorkBuddyCredits &) const = default;
};
