#include "config/BuildConfig.h"

#include <cstdio>

int main() {
    std::printf("zeraz %s\n", BuildConfig::AppVersion);
    return 0;
}
