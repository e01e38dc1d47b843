#pragma once

#include "data/secure/account_store.h"
#include "data/secure/crypto_service.h"
#include "data/secure/file_secret_store.h"
#include "temp_home.h"

// A vault of its own in a temporary HOME, with the file key store the app uses.
struct TempVault {
    TempHome home;
    MacOSPaths paths = home.paths();
    FileSecretStore secrets{home.vaultDir() + "/secrets"};
    CryptoService crypto{secrets};
    AccountStore store{paths, crypto};
};
