// Opens the vault in the HOME it is given, as a second Tavrolin process would, and does
// one scripted piece of work on it; each step it reaches is one line on standard output.
//
//   vault_lock_driver hold                 holds the vault ("held") until standard input ends
//   vault_lock_driver probe                tries the vault once, without waiting: "taken" or "busy"
//   vault_lock_driver write <name> <rounds>
//       says "ready", waits for a line on standard input, then runs the rounds of
//       vault_workload.h for its accounts, adding its own account halfway ("done")
//
// Exit code 0 when the work is done, 1 when it failed, 2 for bad usage, 3 for a busy probe.

#include "run_task.h"
#include "vault_workload.h"

#include "core/errors.h"
#include "core/platform/macos_paths.h"
#include "data/secure/account_store.h"
#include "data/secure/crypto_service.h"
#include "data/secure/file_secret_store.h"

#include <QCoreApplication>

#include <iostream>
#include <string>
#include <unistd.h>

using namespace std::chrono_literals;

namespace {

void writeLine(const std::string &line)
{
    const std::string text = line + '\n';
    (void)!::write(STDOUT_FILENO, text.data(), text.size());
}

// The vault of the HOME this process runs in, with the file key store the app uses.
struct Vault {
    explicit Vault(ProcessLock::Wait wait) : store(paths, crypto, wait) {}

    const QString home = qEnvironmentVariable("HOME");
    MacOSPaths paths{home, home + QStringLiteral("/SystemApplications")};
    FileSecretStore secrets{paths.appSupportDir() + QStringLiteral("/secrets")};
    CryptoService crypto{secrets};
    AccountStore store;
};

void waitForInputLine()
{
    std::string line;
    std::getline(std::cin, line);
}

int hold()
{
    Vault vault(ProcessLock::Wait{});
    const ProcessLock::Hold held = runTask(vault.store.holdVault());
    writeLine("held");
    while (std::cin.good()) {
        waitForInputLine();
    }
    return 0;
}

int probe()
{
    Vault vault(ProcessLock::Wait{0ms, 0ms});
    try {
        const ProcessLock::Hold held = runTask(vault.store.holdVault());
        writeLine("taken");
        return 0;
    } catch (const StateError &) {
        writeLine("busy");
        return 3;
    }
}

int writeRounds(const QString &name, int rounds)
{
    using namespace VaultWorkload;
    Vault vault(ProcessLock::Wait{});
    writeLine("ready");
    waitForInputLine();
    for (int round = 0; round < rounds; ++round) {
        const QString uid = uidOf(name, round % accountsPerWriter);
        runTask(vault.store.markUsed(uid));
        runTask(vault.store.saveCachedCredits(uid, round + 1));
        if (round == rounds / 2) {
            const QString added = addedUid(name);
            runTask(vault.store.saveAuthorized(profileOf(added), credentialOf(added)));
        }
    }
    writeLine("done");
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    const QString command = arguments.value(1);
    try {
        if (arguments.size() == 2 && command == QStringLiteral("hold")) {
            return hold();
        }
        if (arguments.size() == 2 && command == QStringLiteral("probe")) {
            return probe();
        }
        if (arguments.size() == 4 && command == QStringLiteral("write") && arguments.at(3).toInt() > 0) {
            return writeRounds(arguments.at(2), arguments.at(3).toInt());
        }
    } catch (const AppError &error) {
        writeLine("failed: " + error.text().toStdString());
        return 1;
    }
    writeLine("usage: vault_lock_driver hold | probe | write <name> <rounds>");
    return 2;
}
