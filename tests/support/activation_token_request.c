/* Asks the Wayland compositor that WAYLAND_DISPLAY names for an activation
 * token (xdg-activation-v1), as a launcher does before it starts a program,
 * and prints it. */
#include <stdio.h>
#include <string.h>

#include <wayland-client.h>

#include "xdg-activation-v1-client-protocol.h"

/* Both listeners get this through their data pointer, and main reads it once events have been
   dispatched. */
struct request {
    struct xdg_activation_v1* activation;
    char token[512];
    int done;
};

static void global(void* data, struct wl_registry* registry, uint32_t name, const char* interface,
                   uint32_t version) {
    struct request* request = data;
    (void)version;
    /* Binds version 1 whatever higher version is offered. If the interface is never announced,
       activation stays null from the zeroed struct, which main checks. */
    if (strcmp(interface, xdg_activation_v1_interface.name) == 0)
        request->activation = wl_registry_bind(registry, name, &xdg_activation_v1_interface, 1);
}

/* Empty but needed: libwayland aborts when an event arrives whose listener entry is null. */
static void global_remove(void* data, struct wl_registry* registry, uint32_t name) {
    (void)data;
    (void)registry;
    (void)name;
}

static const struct wl_registry_listener registry_listener = {global, global_remove};

static void token_done(void* data, struct xdg_activation_token_v1* token, const char* value) {
    struct request* request = data;
    (void)token;
    /* The string belongs to the event and is gone after this handler returns, so it is copied; at
       most 511 characters fit before the terminator. */
    snprintf(request->token, sizeof request->token, "%s", value);
    request->done = 1;
}

static const struct xdg_activation_token_v1_listener token_listener = {token_done};

int main(void) {
    struct request request = {0};
    struct wl_display* display = wl_display_connect(NULL);
    if (!display) {
        fputs("no Wayland display\n", stderr);
        return 1;
    }
    struct wl_registry* registry = wl_display_get_registry(display);
    wl_registry_add_listener(registry, &registry_listener, &request);
    /* Blocks until the compositor has announced its globals and the handler above has run for
       each; before that, activation would still be null. */
    wl_display_roundtrip(display);
    if (!request.activation) {
        fputs("the compositor offers no xdg_activation_v1\n", stderr);
        wl_display_disconnect(display);
        return 1;
    }
    struct xdg_activation_token_v1* token = xdg_activation_v1_get_activation_token(request.activation);
    xdg_activation_token_v1_add_listener(token, &token_listener, &request);
    xdg_activation_token_v1_set_app_id(token, "tovik");
    xdg_activation_token_v1_commit(token);
    /* Each dispatch sends what is buffered, the commit included, then blocks for events. The loop
       ends when token_done sets done, or at -1 when the connection fails; then nothing is printed
       and the exit status is 1. */
    while (!request.done && wl_display_dispatch(display) != -1) {
    }
    if (request.done) puts(request.token);
    xdg_activation_token_v1_destroy(token);
    xdg_activation_v1_destroy(request.activation);
    wl_registry_destroy(registry);
    wl_display_disconnect(display);
    return request.done ? 0 : 1;
}
