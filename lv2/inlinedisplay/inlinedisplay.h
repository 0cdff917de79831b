#pragma once
// The inline display, an LV2 host extension by which a host shows a small picture of each
// instance in its mixer strip. No installed LV2 package defines it, so its URIs and records are
// typed here; the field order is the binary interface (there is no size or version field).
//
// The host offers the queue-draw feature at instantiation, which the plug-in calls from run to
// say that its picture changed; it asks for the picture through the interface, found by the
// plug-in's extension_data, from a thread of its own while runs go on. The picture belongs to
// the plug-in and stays valid until the next render or cleanup.
#include <lv2/core/lv2.h>

#include <cstddef>
#include <cstdint>

namespace nuvrel::lv2 {

// The extension data: an InlineDisplayInterface.
inline constexpr const char* inlineDisplayInterfaceURI = "http://harrisonconsoles.com/lv2/inlinedisplay#interface";
// The host feature, whose data is an InlineDisplayQueue.
inline constexpr const char* inlineDisplayQueueDrawURI = "http://harrisonconsoles.com/lv2/inlinedisplay#queue_draw";

// A picture: premultiplied ARGB32, each pixel one native-endian 32-bit word 0xAARRGGBB, rows
// stride bytes apart (at least 4 * width).
struct InlineDisplaySurface {
  unsigned char* data;
  int width;
  int height;
  int stride;
};

// The queue-draw feature's data. [audio thread] queue_draw: the picture changed; ask again.
struct InlineDisplayQueue {
  void* handle;
  void (*queue_draw)(void* handle);
};

// The interface. [host's UI thread] render: the instance's picture, at most w wide and h high,
// or none to show nothing.
struct InlineDisplayInterface {
  InlineDisplaySurface* (*render)(LV2_Handle instance, uint32_t w, uint32_t h);
};

static_assert(offsetof(InlineDisplaySurface, width) == 8 && offsetof(InlineDisplaySurface, stride) == 16 &&
              sizeof(InlineDisplaySurface) == 24);
static_assert(offsetof(InlineDisplayQueue, queue_draw) == 8 && sizeof(InlineDisplayQueue) == 16);
static_assert(sizeof(InlineDisplayInterface) == sizeof(void*));

}  // namespace nuvrel::lv2
