// The protected key store's commands: `secrets.get` {provider} answers the stored key or null,
// `secrets.set` {provider, secret} and `secrets.delete` {provider} answer null. An unknown provider
// is refused. They run on command workers, so an unlock prompt of the store holds neither the window
// nor the other commands. Registered at start-up.
#pragma once

#include "dispatch/command_table.h"

namespace ombry::shell {

void add_secrets_commands(CommandTable& table);

}  // namespace ombry::shell
