// Counts what reaches the X screen: every rectangle drawn on it (X damage, raw rectangles), for a
// number of seconds. Prints one line a second, "<second> <rectangles> <pixels>", then "total".
// Usage: damage_meter SECONDS
#include <X11/Xlib.h>
#include <X11/extensions/Xdamage.h>
#include <poll.h>
#include <stdio.h>
#include <stdlib.h>
#include <time.h>

static long long now_ms(void) {
  struct timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return (long long)t.tv_sec * 1000LL + t.tv_nsec / 1000000;
}

int main(int argc, char** argv) {
  if (argc != 2) {
    fprintf(stderr, "usage: %s SECONDS\n", argv[0]);
    return 2;
  }
  Display* display = XOpenDisplay(NULL);
  int damage_event = 0, damage_error = 0;
  if (!display || !XDamageQueryExtension(display, &damage_event, &damage_error)) {
    fprintf(stderr, "damage_meter: no display with the damage extension\n");
    return 2;
  }
  XDamageCreate(display, DefaultRootWindow(display), XDamageReportRawRectangles);
  XFlush(display);
  long long start = now_ms(), end = start + (long long)(atof(argv[1]) * 1000);
  long long second = 0, rectangles = 0, pixels = 0, all_rectangles = 0, all_pixels = 0;
  for (long long now = start; now < end; now = now_ms()) {
    while ((now - start) / 1000 > second) {
      printf("%lld %lld %lld\n", second++, rectangles, pixels);
      rectangles = pixels = 0;
    }
    struct pollfd fd = {.fd = ConnectionNumber(display), .events = POLLIN};
    if (XPending(display) == 0) poll(&fd, 1, 50);
    while (XPending(display) > 0) {
      XEvent event;
      XNextEvent(display, &event);
      if (event.type != damage_event + XDamageNotify) continue;
      const XDamageNotifyEvent* notify = (const XDamageNotifyEvent*)&event;
      long long area = (long long)notify->area.width * notify->area.height;
      ++rectangles, ++all_rectangles, pixels += area, all_pixels += area;
    }
  }
  printf("%lld %lld %lld\ntotal %lld %lld\n", second, rectangles, pixels, all_rectangles, all_pixels);
  return 0;
}
