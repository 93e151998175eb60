// Watches an X screen for a window showing a page's first frame: enough pixels of one colour
// (the page background) along a few rows across the screen. Prints "ready" once the screen
// shows no such frame, then "frame <CLOCK_MONOTONIC ns>" when one appears, or "timeout".
// Screen damage wakes it at once; a short poll covers servers that report none.
// Usage: frame_watch RRGGBB MIN_PIXELS TIMEOUT_SECONDS
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xdamage.h>
#include <poll.h>
#include <stdio.h>
#include <stdlib.h>
#include <time.h>

enum { kRows = 7, kPollMs = 2 };

static long long now_ns(void) {
  struct timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return (long long)t.tv_sec * 1000000000LL + t.tv_nsec;
}

static long matching_pixels(Display* display, Window root, int width, int height, unsigned long rgb) {
  long count = 0;
  for (int k = 1; k <= kRows; ++k) {
    XImage* row =
        XGetImage(display, root, 0, height * k / (kRows + 1), (unsigned)width, 1, AllPlanes, ZPixmap);
    if (!row) continue;
    for (int x = 0; x < width; ++x) count += (XGetPixel(row, x, 0) & 0xFFFFFF) == rgb;
    XDestroyImage(row);
  }
  return count;
}

// Waits for screen damage or the poll interval, and drops what arrived.
static void wait_for_change(Display* display, int damage_event, Damage damage) {
  struct pollfd fd = {.fd = ConnectionNumber(display), .events = POLLIN};
  if (XPending(display) == 0) poll(&fd, 1, kPollMs);
  while (XPending(display) > 0) {
    XEvent event;
    XNextEvent(display, &event);
    if (damage && event.type == damage_event + XDamageNotify) XDamageSubtract(display, damage, None, None);
  }
}

int main(int argc, char** argv) {
  if (argc != 4) {
    fprintf(stderr, "usage: %s RRGGBB MIN_PIXELS TIMEOUT_SECONDS\n", argv[0]);
    return 2;
  }
  unsigned long rgb = strtoul(argv[1], NULL, 16);
  long min_pixels = strtol(argv[2], NULL, 10);
  long long deadline = now_ns() + (long long)(atof(argv[3]) * 1e9);
  Display* display = XOpenDisplay(NULL);
  if (!display) {
    fprintf(stderr, "frame_watch: cannot open the display\n");
    return 2;
  }
  Window root = DefaultRootWindow(display);
  int width = DisplayWidth(display, DefaultScreen(display));
  int height = DisplayHeight(display, DefaultScreen(display));
  int damage_event = 0, damage_error = 0;
  Damage damage = 0;
  if (XDamageQueryExtension(display, &damage_event, &damage_error))
    damage = XDamageCreate(display, root, XDamageReportNonEmpty);

  while (matching_pixels(display, root, width, height, rgb) >= min_pixels) {
    if (now_ns() > deadline) {
      puts("timeout");
      return 1;
    }
    wait_for_change(display, damage_event, damage);
  }
  puts("ready");
  fflush(stdout);
  for (;;) {
    wait_for_change(display, damage_event, damage);
    long long seen = now_ns();
    if (matching_pixels(display, root, width, height, rgb) >= min_pixels) {
      printf("frame %lld\n", seen);
      return 0;
    }
    if (seen > deadline) {
      puts("timeout");
      return 1;
    }
  }
}
