// The protected key store's commands. Every call names the provider and `user`, the id of the
// signed-in user, or null while nobody is signed in: `secrets.get` {provider, user} answers that
// user's key or null, `secrets.set` {provider, user, secret} and `secrets.delete` {provider, user}
// answer null. One user never reads, replaces or removes another's key. With `user` null, get and
// delete remove the items that belong to nobody (written before keys had owners) and set is
// refused. An unknown provider is refused. They run on command workers, so an unlock prompt of the
// store holds neither the window nor the other commands. Registered at start-up.
#pragma once

#include "lib/command_table.h"

namespace ombry::shell {

void add_secrets_commands(CommandTable& table);

}  // namespace ombry::shell
