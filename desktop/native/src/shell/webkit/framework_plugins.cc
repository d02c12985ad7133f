// Dialog, process and updater plugins. Dialog: `dialog.message` {message, title?}, `dialog.open`
// {title?, directory?, multiple?} and `dialog.save` {title?, default_name?}, answering the chosen
// path(s) or null when cancelled, on the main loop, modal to the calling window. Secrets: the
// protected key store's commands (shell/secrets).
#include <gtk/gtk.h>

#include "shell/webkit/glib_util.h"
#include "shell/secrets/secrets_commands.h"
#include "shell/webkit/plugins.h"

namespace ombry::shell::webkit {
namespace {

// A value of the wrong type counts as missing and gives the fallback; an empty string that is
// present is returned as it is.
std::string text_arg(const Json& args, const char* key, const char* fallback = "") {
  if (args.is_object()) {
    if (const auto it = args.find(key); it != args.end() && it->is_string()) return it->get<std::string>();
  }
  return fallback;
}

// Only a JSON true counts: 1 and "true" both read as false.
bool flag_arg(const Json& args, const char* key) {
  if (!args.is_object()) return false;
  const auto it = args.find(key);
  return it != args.end() && it->is_boolean() && it->get<bool>();
}

// What a dialog needs once the user responds, after handle_on_main has returned. It travels as the
// signal's raw user data: release() gives it up at connect time and the response handler takes it
// back into a unique_ptr.
struct Pending {
  MainReply reply;
  bool multiple = false;
};

// The response code is ignored: OK and closing the box both answer null, so the caller learns only
// that the message is gone.
void on_message_response(GtkDialog* dialog, gint, gpointer data) {
  const std::unique_ptr<Pending> pending(static_cast<Pending*>(data));
  gtk_widget_destroy(GTK_WIDGET(dialog));
  pending->reply(Json(nullptr));
}

// Anything but ACCEPT leaves the answer null. An accepted choice is an array when `multiple` was
// set, even for one file, and otherwise a single string.
void on_chooser_response(GtkNativeDialog* dialog, gint response, gpointer data) {
  const std::unique_ptr<Pending> pending(static_cast<Pending*>(data));
  Json answer(nullptr);
  if (response == GTK_RESPONSE_ACCEPT) {
    GSList* files = gtk_file_chooser_get_filenames(GTK_FILE_CHOOSER(dialog));
    Json paths = Json::array();
    for (GSList* item = files; item; item = item->next) paths.push_back(static_cast<const char*>(item->data));
    // The list and its strings belong to the caller; the JSON array already holds its own copies.
    g_slist_free_full(files, g_free);
    if (pending->multiple) {
      answer = std::move(paths);
    } else if (!paths.empty()) {
      answer = paths.front();
    }
  }
  // Drops the reference from gtk_file_chooser_native_new, which kept the chooser alive while it
  // was shown. The file names must be read before this.
  g_object_unref(dialog);
  pending->reply(std::move(answer));
}

class DialogPlugin final : public Plugin {
 public:
  std::string_view name() const override { return "dialog"; }

  // Returns true once it has taken the command, even if the arguments are bad. `reply` is moved
  // from only in the branches that open a dialog, so it is untouched when false is returned.
  // Showing a dialog does not block; the answer comes later from the response handler.
  bool handle_on_main(std::string_view command, const Json& args, GtkWindow* parent, MainReply& reply) override {
    if (command == "dialog.message") {
      if (!args.is_object() || !args.contains("message") || !args["message"].is_string()) {
        reply(std::unexpected(std::string("invalid args `message` for command `dialog.message`")));
        return true;
      }
      // The message is an argument to "%s", not the format itself, so a text such as "100%"
      // appears literally.
      GtkWidget* dialog = gtk_message_dialog_new(parent, GTK_DIALOG_MODAL, GTK_MESSAGE_INFO, GTK_BUTTONS_OK, "%s",
                                                 args["message"].get<std::string>().c_str());
      gtk_window_set_title(GTK_WINDOW(dialog), text_arg(args, "title").c_str());
      auto pending = std::make_unique<Pending>(Pending{std::move(reply)});
      g_signal_connect(dialog, "response", G_CALLBACK(on_message_response), pending.release());
      gtk_widget_show(dialog);
      return true;
    }
    if (command == "dialog.open" || command == "dialog.save") {
      const bool save = command == "dialog.save";
      const bool directory = flag_arg(args, "directory");
      // Saving takes precedence: `directory` has no effect on dialog.save.
      const GtkFileChooserAction action = save        ? GTK_FILE_CHOOSER_ACTION_SAVE
                                          : directory ? GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER
                                                      : GTK_FILE_CHOOSER_ACTION_OPEN;
      GtkFileChooserNative* chooser = gtk_file_chooser_native_new(
          text_arg(args, "title", save ? "Save" : "Open").c_str(), parent, action, nullptr, nullptr);
      // A save answers one path, so `multiple` is dropped here both for the chooser and for the
      // shape of the answer.
      const bool multiple = !save && flag_arg(args, "multiple");
      gtk_file_chooser_set_select_multiple(GTK_FILE_CHOOSER(chooser), multiple);
      if (save) {
        gtk_file_chooser_set_do_overwrite_confirmation(GTK_FILE_CHOOSER(chooser), TRUE);
        if (const std::string name = text_arg(args, "default_name"); !name.empty()) {
          gtk_file_chooser_set_current_name(GTK_FILE_CHOOSER(chooser), name.c_str());
        }
      }
      // The same `multiple` that configured the chooser is stored, so the handler's answer matches
      // what the user could select.
      auto pending = std::make_unique<Pending>(Pending{std::move(reply), multiple});
      g_signal_connect(chooser, "response", G_CALLBACK(on_chooser_response), pending.release());
      gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(chooser), TRUE);
      gtk_native_dialog_show(GTK_NATIVE_DIALOG(chooser));
      return true;
    }
    return false;
  }
};

// Keeps the control from construction until add_commands passes it on with the table.
class ProcessPlugin final : public Plugin {
 public:
  explicit ProcessPlugin(ProcessControl control) : control_(std::move(control)) {}
  std::string_view name() const override { return "process"; }
  void add_commands(CommandTable& table) override { add_process_commands(table, control_); }

 private:
  ProcessControl control_;
};

class UpdaterPlugin final : public Plugin {
 public:
  explicit UpdaterPlugin(UpdaterSettings settings) : settings_(std::move(settings)) {}
  std::string_view name() const override { return "updater"; }
  void add_commands(CommandTable& table) override { add_updater_commands(table, settings_); }

 private:
  UpdaterSettings settings_;
};

class SecretsPlugin final : public Plugin {
 public:
  std::string_view name() const override { return "secrets"; }
  void add_commands(CommandTable& table) override { add_secrets_commands(table); }
};

}  // namespace

// The factories return the base type, so the plugin classes can stay private to this file.
std::unique_ptr<Plugin> make_secrets_plugin() { return std::make_unique<SecretsPlugin>(); }
std::unique_ptr<Plugin> make_dialog_plugin() { return std::make_unique<DialogPlugin>(); }
std::unique_ptr<Plugin> make_process_plugin(ProcessControl control) {
  return std::make_unique<ProcessPlugin>(std::move(control));
}
std::unique_ptr<Plugin> make_updater_plugin(UpdaterSettings settings) {
  return std::make_unique<UpdaterPlugin>(std::move(settings));
}

}  // namespace ombry::shell::webkit
