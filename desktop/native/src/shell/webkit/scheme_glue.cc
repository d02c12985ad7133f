// Custom-scheme requests and responses. Main thread only.
#include "shell/webkit/scheme_glue.h"

#include <gio/gunixinputstream.h>
#include <libsoup/soup.h>
#include <unistd.h>

#include <memory>

#include "shell/webkit/glib_util.h"

namespace ombry::shell::webkit {
namespace {

SchemeResponse text_response(int status, std::string body) {
  return {status, {{"Content-Type", "text/plain; charset=utf-8"}}, std::move(body)};
}

}  // namespace

SchemeRequest read_scheme_request(WebKitURISchemeRequest* request) {
  SchemeRequest out;
  out.uri = webkit_uri_scheme_request_get_uri(request);
  const char* method = webkit_uri_scheme_request_get_http_method(request);
  out.method = method ? method : "GET";
  // Without a header block the list simply stays empty.
  if (SoupMessageHeaders* headers = webkit_uri_scheme_request_get_http_headers(request)) {
    SoupMessageHeadersIter iter;
    soup_message_headers_iter_init(&iter, headers);
    const char* name = nullptr;
    const char* value = nullptr;
    while (soup_message_headers_iter_next(&iter, &name, &value)) out.headers.emplace_back(name, value);
  }
  return out;
}

// The body is either an open file or a string. Both become an input stream with a known length,
// and then share the code for status, headers and reply.
void finish_scheme_request(WebKitURISchemeRequest* request, SchemeResponse response) {
  GObjectPtr<GInputStream> stream;
  gint64 length = 0;
  if (const auto* file = std::get_if<FileBodyPtr>(&response.body)) {
    // The descriptor is shared with whatever still holds the response: the stream gets its own.
    const int fd = ::dup((*file)->fd());
    if (fd < 0) {
      // Replaces the whole response, headers included, with a text one. `stream` is still empty,
      // so the string branch below sends it, and its std::get finds a string.
      response = text_response(500, "the file could not be read");
    } else {
      // TRUE makes the stream close the duplicated descriptor.
      stream.reset(g_unix_input_stream_new(fd, TRUE));
      length = static_cast<gint64>((*file)->size());
    }
  }
  if (!stream) {
    // The bytes are handed over, not copied: a body can be a large decompressed asset.
    auto owned = std::make_unique<std::string>(std::move(std::get<std::string>(response.body)));
    length = static_cast<gint64>(owned->size());
    // Passes owned.get() and releases only afterwards: arguments are evaluated in no fixed order,
    // so a release() among them could empty `owned` before owned->data() is read.
    GBytes* bytes = g_bytes_new_with_free_func(
        owned->data(), owned->size(),
        [](gpointer body) { std::unique_ptr<std::string>(static_cast<std::string*>(body)); }, owned.get());
    owned.release();  // now owned by the GBytes
    stream.reset(g_memory_input_stream_new_from_bytes(bytes));
    // The stream holds its own reference, so the string lives until the stream is done with the
    // bytes.
    g_bytes_unref(bytes);
  }
  GObjectPtr<WebKitURISchemeResponse> reply(webkit_uri_scheme_response_new(stream.get(), length));
  webkit_uri_scheme_response_set_status(reply.get(), static_cast<guint>(response.status), nullptr);
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  for (const auto& [name, value] : response.headers) {
    // The content type is set on the reply itself as well as in the header list; the name is
    // matched without regard to case.
    if (g_ascii_strcasecmp(name.c_str(), "Content-Type") == 0) {
      webkit_uri_scheme_response_set_content_type(reply.get(), value.c_str());
    }
    soup_message_headers_append(headers, name.c_str(), value.c_str());
  }
  webkit_uri_scheme_response_set_http_headers(reply.get(), headers);  // takes ownership
  webkit_uri_scheme_request_finish_with_response(request, reply.get());
}

// Host and path are copied out before the GUri that owns them is released. A URI with host
// "localhost" and path "/docs" is resolved to a stored name, then decompressed; another host, or
// none, gets 404.
SchemeResponse serve_app_asset(const EmbeddedAssets& assets, const SchemeRequest& request) {
  GUri* uri = g_uri_parse(request.uri.c_str(), G_URI_FLAGS_NONE, nullptr);
  if (!uri) return text_response(400, "bad request");
  const std::string uri_host = g_uri_get_host(uri) ? g_uri_get_host(uri) : "";
  // Without G_URI_FLAGS_ENCODED the path comes percent-decoded.
  const std::string path = g_uri_get_path(uri);
  g_uri_unref(uri);
  if (uri_host != "localhost") return text_response(404, "not found");
  const auto stored = assets.resolve(path);
  if (!stored) return text_response(404, "not found");
  auto asset = assets.load(*stored);
  // The path was found in the index, so a failure here means that its data did not decompress: a
  // 500, not a 404.
  if (!asset) return text_response(500, asset.error());
  return {200, {{"Content-Type", asset->content_type}}, std::move(asset->body)};
}

}  // namespace ombry::shell::webkit
