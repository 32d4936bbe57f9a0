/* Clicks the left button at a point of the output, in logical pixels, under
 * a wlroots compositor: a virtual pointer (zwlr_virtual_pointer_v1) moves
 * there and clicks, as a person's mouse would.
 * Usage: tovik_pointer_click X Y WIDTH HEIGHT (the output's logical size). */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

#include <wayland-client.h>

#include "wlr-virtual-pointer-unstable-v1-client-protocol.h"

#define LEFT_BUTTON 0x110 /* BTN_LEFT */

/* Handed to the registry listener as its user data; manager stays null when the compositor does
   not announce the interface. */
struct globals {
    struct zwlr_virtual_pointer_manager_v1* manager;
};

/* Runs once for each global the compositor announces, while main waits in its first roundtrip. */
static void global(void* data, struct wl_registry* registry, uint32_t name, const char* interface,
                   uint32_t version) {
    struct globals* globals = data;
    (void)version;
    /* Binds version 1 whatever higher version is announced, so main may use only requests that
       exist in version 1. */
    if (strcmp(interface, zwlr_virtual_pointer_manager_v1_interface.name) == 0)
        globals->manager = wl_registry_bind(registry, name, &zwlr_virtual_pointer_manager_v1_interface, 1);
}

/* Does nothing, but has to exist: libwayland aborts when an event arrives for a null listener
   entry. */
static void global_remove(void* data, struct wl_registry* registry, uint32_t name) {
    (void)data;
    (void)registry;
    (void)name;
}

static const struct wl_registry_listener registry_listener = {global, global_remove};

/* Event time in milliseconds: 12 s and 345000000 ns give 12345. The cast to 32 bits wraps after
   about 49.7 days of the monotonic clock. */
static uint32_t now_ms(void) {
    struct timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return (uint32_t)(now.tv_sec * 1000 + now.tv_nsec / 1000000);
}

/* nanosleep wants the nanoseconds below one second, hence the split: 300 ms become 0 s and
   300000000 ns, 1500 ms become 1 s and 500000000 ns. */
static void pause_ms(long ms) {
    struct timespec wait = {ms / 1000, (ms % 1000) * 1000000};
    nanosleep(&wait, NULL);
}

int main(int argc, char** argv) {
    if (argc != 5) {
        fputs("usage: tovik_pointer_click X Y WIDTH HEIGHT\n", stderr);
        return 2;
    }
    const uint32_t x = (uint32_t)atoi(argv[1]), y = (uint32_t)atoi(argv[2]);
    const uint32_t width = (uint32_t)atoi(argv[3]), height = (uint32_t)atoi(argv[4]);
    struct globals globals = {0};
    struct wl_display* display = wl_display_connect(NULL);
    if (!display) {
        fputs("no Wayland display\n", stderr);
        return 1;
    }
    struct wl_registry* registry = wl_display_get_registry(display);
    wl_registry_add_listener(registry, &registry_listener, &globals);
    /* Requests and announcements are asynchronous; after this roundtrip the announced globals have
       been through the listener, so a null manager really means that the interface is not offered. */
    wl_display_roundtrip(display);
    if (!globals.manager) {
        fputs("the compositor offers no zwlr_virtual_pointer_manager_v1\n", stderr);
        return 1;
    }
    struct zwlr_virtual_pointer_v1* pointer = zwlr_virtual_pointer_manager_v1_create_virtual_pointer(globals.manager, NULL);
    wl_display_roundtrip(display);
    pause_ms(300); /* the program binds the new pointer */
    /* The position is sent as a fraction of the extents: x 320 of width 1280 is a quarter of the
       way across, whatever the output's scale. X and WIDTH, like Y and HEIGHT, must therefore
       share a unit. */
    zwlr_virtual_pointer_v1_motion_absolute(pointer, now_ms(), x, y, width, height);
    zwlr_virtual_pointer_v1_frame(pointer);
    /* Requests wait in a client-side buffer; the roundtrip sends them and returns once the
       compositor has processed them, so the pause that follows starts from there. */
    wl_display_roundtrip(display);
    pause_ms(150);
    zwlr_virtual_pointer_v1_button(pointer, now_ms(), LEFT_BUTTON, WL_POINTER_BUTTON_STATE_PRESSED);
    zwlr_virtual_pointer_v1_frame(pointer);
    wl_display_roundtrip(display);
    pause_ms(50);
    /* The release has a frame of its own, 50 ms after the press, so the two arrive as separate
       events. */
    zwlr_virtual_pointer_v1_button(pointer, now_ms(), LEFT_BUTTON, WL_POINTER_BUTTON_STATE_RELEASED);
    zwlr_virtual_pointer_v1_frame(pointer);
    wl_display_roundtrip(display);
    pause_ms(150);
    zwlr_virtual_pointer_v1_destroy(pointer);
    zwlr_virtual_pointer_manager_v1_destroy(globals.manager);
    wl_registry_destroy(registry);
    wl_display_disconnect(display);
    return 0;
}
