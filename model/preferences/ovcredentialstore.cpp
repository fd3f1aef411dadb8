// The platform's credential storage. Without one the signing password stays in memory only.
#include "model/preferences/ovcredentialstore.h"

ovCredentialStore* ovCredentialStore::platform()
{
    return nullptr;
}
