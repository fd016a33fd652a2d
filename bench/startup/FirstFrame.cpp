// first-frame X Y -- COMMAND [ARG...]
// Starts COMMAND and prints the seconds until the screen pixel at X, Y shows the workspace
// colour of a Qt MDI area, then ends COMMAND. The pixel is sampled from the root window, so
// what counts is a frame that has reached the screen. After the seconds it prints the CPU
// seconds COMMAND used (user and system) and its peak resident set in KiB, up to its end.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

namespace {

unsigned long PixelAt(Display* display, int x, int y) {
  XImage* image = XGetImage(display, DefaultRootWindow(display), x, y, 1, 1, AllPlanes, ZPixmap);
  if (image == nullptr) {
    return 0;
  }
  const unsigned long pixel = XGetPixel(image, 0, 0);
  XDestroyImage(image);
  return pixel & 0xFFFFFFu;
}

// Fusion's QPalette::Dark, which QMdiArea paints its background with, give or take rounding.
bool IsWorkspaceColour(unsigned long pixel) {
  const int red = static_cast<int>((pixel >> 16) & 0xFF);
  const int green = static_cast<int>((pixel >> 8) & 0xFF);
  const int blue = static_cast<int>(pixel & 0xFF);
  return std::abs(red - 0xA0) <= 3 && red == green && green == blue;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 5 || std::string(argv[3]) != "--") {
    std::fprintf(stderr, "usage: first-frame X Y -- COMMAND [ARG...]\n");
    return 2;
  }
  const int x = std::atoi(argv[1]);
  const int y = std::atoi(argv[2]);
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) {
    std::fprintf(stderr, "first-frame: no display\n");
    return 2;
  }
  if (IsWorkspaceColour(PixelAt(display, x, y))) {
    std::fprintf(stderr, "first-frame: the pixel already shows the workspace colour\n");
    return 2;
  }

  const auto start = std::chrono::steady_clock::now();
  const pid_t child = fork();
  if (child == 0) {
    execvp(argv[4], argv + 4);
    _exit(127);
  }
  const auto deadline = start + std::chrono::seconds(30);
  bool seen = false;
  while (std::chrono::steady_clock::now() < deadline) {
    if (IsWorkspaceColour(PixelAt(display, x, y))) {
      seen = true;
      break;
    }
    int status = 0;
    if (waitpid(child, &status, WNOHANG) == child) {
      std::fprintf(stderr, "first-frame: the program ended before its first frame\n");
      return 1;
    }
    std::this_thread::sleep_for(std::chrono::microseconds(500));
  }
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  kill(child, SIGKILL);
  struct rusage usage {};
  wait4(child, nullptr, 0, &usage);
  const double cpuSeconds =
      static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
      static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
  // Let the screen go back to the desktop before the next run.
  for (int i = 0; i < 2000 && IsWorkspaceColour(PixelAt(display, x, y)); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  XCloseDisplay(display);
  if (!seen) {
    std::fprintf(stderr, "first-frame: no frame within 30 s\n");
    return 1;
  }
  std::printf("%.4f %.4f %ld\n", seconds, cpuSeconds, usage.ru_maxrss);
  return 0;
}
