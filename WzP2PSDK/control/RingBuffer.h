#pragma once
// A byte ring over one fixed block of storage: plain functions, no lock. A
// read that empties the ring also decides where the next write goes in the
// storage, so reader and writer share one lock: the queues built on it hold
// theirs around every call. Equal positions mean empty, so the
// ring holds at most size - 1 bytes, or size bytes when filled from the start
// to the end without a wrap.
#include <cstdint>

constexpr int RING_BUFFER_NOT_ENOUGH_DATA = 17;
constexpr int RING_BUFFER_NO_ROOM = 18;

struct RingBuffer;

// 0 with *handle set (zero-filled storage, both positions at the start); -1
// for a size of 0 or when no storage can be had.
int ring_buffer_create(RingBuffer **handle, uint32_t size);
int ring_buffer_destroy(RingBuffer *handle);
// Empties a non-empty ring: zero-fills the storage and moves the read
// position to the write position.
int ring_buffer_reset(RingBuffer *handle);
// 0 when n bytes were taken; RING_BUFFER_NOT_ENOUGH_DATA (nothing taken)
// when fewer are held; -1 for no handle or n = 0.
int ring_buffer_read(RingBuffer *handle, void *dst, uint32_t n);
// 0 when n bytes were stored; RING_BUFFER_NO_ROOM (nothing stored) when they
// do not fit; -1 for no handle or n = 0.
int ring_buffer_write(RingBuffer *handle, const void *src, uint32_t n);
// Whether a write of n bytes would be stored (1) or not (0); -1 for no handle.
int ring_buffer_fits(const RingBuffer *handle, uint32_t n);
int ring_buffer_used(const RingBuffer *handle);
int ring_buffer_free_space(const RingBuffer *handle);
