#ifndef FWS_REGISTRY_H
#define FWS_REGISTRY_H

/* The device registry store: reads and changes a device's configuration
   image in place, in a buffer that the caller owns.

   An image is one entry, the root section, followed by unused bytes. An
   entry is a 32-bit key, a 32-bit data length n and n data bytes, all
   integers little-endian, no padding. The key's top byte is the type; 0xFF
   marks a section, whose data is again a run of entries. The root has the
   key 0xFFFFFFFF; the image's used size is the root's data length + 8.

   A handle stands for one open section. Handles stay valid while entries are
   added, resized or removed elsewhere in the image (the store moves them
   along); a handle whose section was deleted is detached and answers every
   query with nothing. All handles of an image are freed by reg_close. */

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct registry_handle registry_handle;

#define REG_ROOT_KEY 0xFFFFFFFFu
#define REG_TYPE_SECTION 0xFFu
#define REG_KEY_TYPE(key) ((unsigned)((key) >> 24) & 0xFFu)

/* Opens the image in buffer[0..size). An image of exactly 8 bytes, one whose
   first key's type is not a section or whose root does not fit is replaced
   by an empty root and marked dirty. Null for a missing buffer, one smaller
   than 8 bytes, or no memory. */
registry_handle *reg_open(void *buffer, unsigned size);
/* Frees every handle of the image (any handle will do; null is allowed). */
void reg_close(registry_handle *handle);

/* The sub-section with that key, opened when needed; for 0xFFFFFFFF the
   parent. Null when missing or when the key is no section key. */
registry_handle *reg_find_section(registry_handle *handle, uint32_t key);
/* The sub-section with that key, appended empty at the end of the section
   when it does not exist yet. Null for 0xFFFFFFFF, a key that is no section
   key, a detached handle, or when the image has no room left. */
registry_handle *reg_create_section(registry_handle *handle, uint32_t key);

/* The entry's data inside the buffer and its length; null and length 0 when
   the section holds no entry with that key. */
const void *reg_query_value(registry_handle *handle, uint32_t key, unsigned *length);
/* Stores a value: 1 on success, 0 for a section key, an id of 0, a detached
   handle or no room. Setting the bytes a value already has changes nothing
   and leaves the dirty flag alone. */
int reg_set_value(registry_handle *handle, uint32_t key, const void *data, unsigned length);
/* Removes an entry: 1 on success, 0 when it is missing or is a section that
   still holds entries. An open handle on a deleted section is detached. */
int reg_delete(registry_handle *handle, uint32_t key);

unsigned reg_count(registry_handle *handle);
/* Key of the entry at that position, 0 when there is none. */
uint32_t reg_index2key(registry_handle *handle, unsigned index);
/* Position of the entry with that key, -1 when there is none. */
int reg_key2index(registry_handle *handle, uint32_t key);
/* Key of the handle's own section, 0 when detached. */
uint32_t reg_section_key(registry_handle *handle);

int reg_is_dirty(registry_handle *handle);
void reg_set_dirty(registry_handle *handle);
void reg_clean(registry_handle *handle);

void *reg_buffer(registry_handle *handle);
unsigned reg_buffer_size(registry_handle *handle);
/* Root data length + 8. */
unsigned reg_used_size(registry_handle *handle);

/* Diagnostic lines (each at most 79 characters after its indentation): the
   image, then every open handle depth-first from the root. */
typedef void (*reg_dump_fn)(void *arg, const char *line);
void reg_dump(registry_handle *handle, reg_dump_fn out, void *arg);

#ifdef __cplusplus
}
#endif

#endif
