#pragma once

#include <QString>

#include <optional>

// The platform locations the services share.
class PlatformPaths {
public:
    virtual ~PlatformPaths() = default;

    [[nodiscard]] virtual QString home() const = 0;
    [[nodiscard]] virtual QString appSupportDir() const = 0;
    [[nodiscard]] virtual QString workbuddyRoot() const = 0;
    // The WorkBuddy application bundle, or none when it is not installed.
    [[nodiscard]] virtual std::optional<QString> locateWorkBuddyApp() const = 0;
};
