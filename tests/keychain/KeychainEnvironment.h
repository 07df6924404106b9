#pragma once

#include <QString>

// The session bus the tests run against, set up by main() before Qt or GLib touch D-Bus.
namespace KeychainEnvironment {
enum class Bus { Keyring, None, Silent };
Bus bus();
// The temporary home every keychain file would go to.
QString home();
} // namespace KeychainEnvironment
