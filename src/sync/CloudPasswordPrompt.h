#pragma once

#include <cstdio>

class CloudCredentialStore;
class UserDefaults;

// `zeraz --set-cloud-password`: asks for the cloud account's password on the terminal without
// echoing it and keeps it in the secret store. Returns the process exit status.
class CloudPasswordPrompt final {
public:
    static int run(CloudCredentialStore& credentials, UserDefaults& userDefaults, std::FILE* in = stdin,
                   std::FILE* out = stderr);
};
