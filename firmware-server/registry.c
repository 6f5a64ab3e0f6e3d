#include "registry.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

/* Positions are byte offsets into the buffer, kept in 64 bits so that no
   length read from an image can make them wrap. */
typedef int64_t reg_pos;
#define DETACHED ((reg_pos)-1)

typedef struct registry registry;

struct registry_handle {
    registry_handle *parent;
    registry_handle **children;
    unsigned nchildren;
    unsigned capacity;
    reg_pos pos; /* the section's entry, or DETACHED */
    registry *reg;
};

struct registry {
    unsigned char *buf;
    uint64_t size;
    registry_handle *root;
    int dirty;
};

static uint32_t peek32le(const unsigned char *p)
{
    return (uint32_t)p[0] | ((uint32_t)p[1] << 8) | ((uint32_t)p[2] << 16) | ((uint32_t)p[3] << 24);
}

static void poke32le(unsigned char *p, uint32_t v)
{
    p[0] = (unsigned char)v;
    p[1] = (unsigned char)(v >> 8);
    p[2] = (unsigned char)(v >> 16);
    p[3] = (unsigned char)(v >> 24);
}

static int attached(const registry_handle *h)
{
    return h && h->pos != DETACHED;
}

static uint32_t entry_key(const registry *r, reg_pos pos)
{
    return peek32le(r->buf + pos);
}

static uint32_t entry_length(const registry *r, reg_pos pos)
{
    return peek32le(r->buf + pos + 4);
}

static uint64_t used_end(const registry *r)
{
    return 8 + (uint64_t)entry_length(r, 0);
}

/* Whether an entry header at pos lies inside the used part of the image. In
   a damaged image entries may overlap (an entry whose length did not fit may
   come to cover others once its section grows); a handle whose header such
   an entry covers reads as empty and refuses changes. */
static int entry_valid(const registry *r, reg_pos pos)
{
    return pos >= 0 && (uint64_t)pos + 8 <= used_end(r);
}

/* The data of the handle's section: [*start, *end), kept inside the used
   part of the image and inside the parent's data. Empty when detached. */
static void section_range(const registry_handle *h, reg_pos *start, reg_pos *end)
{
    reg_pos pstart, pend;
    if (!attached(h) || !entry_valid(h->reg, h->pos)) {
        *start = *end = 0;
        return;
    }
    *start = h->pos + 8;
    *end = *start + (reg_pos)entry_length(h->reg, h->pos);
    if ((uint64_t)*end > used_end(h->reg))
        *end = (reg_pos)used_end(h->reg);
    if (h->parent) {
        section_range(h->parent, &pstart, &pend);
        if (*end > pend)
            *end = pend;
        if (*start < pstart || *start > *end)
            *start = *end;
    }
}

/* Walks the section's entries; stops at the first damaged one. Calls
   visit(pos, ctx) for each entry until it returns non-zero, and returns the
   position it stopped at, or DETACHED when the walk ran through. */
typedef int (*visit_fn)(const registry *r, reg_pos pos, void *ctx);

static reg_pos walk(const registry_handle *h, visit_fn visit, void *ctx)
{
    reg_pos p, end;
    if (!attached(h))
        return DETACHED;
    section_range(h, &p, &end);
    while (end - p >= 8) {
        const uint64_t len = entry_length(h->reg, p);
        if (len > (uint64_t)(end - p - 8))
            break;
        if (visit(h->reg, p, ctx))
            return p;
        p += 8 + (reg_pos)len;
    }
    return DETACHED;
}

static int match_key(const registry *r, reg_pos pos, void *ctx)
{
    return entry_key(r, pos) == *(const uint32_t *)ctx;
}

static reg_pos find_entry(const registry_handle *h, uint32_t key)
{
    return walk(h, match_key, &key);
}

static int is_section_key(uint32_t key)
{
    return REG_KEY_TYPE(key) == REG_TYPE_SECTION;
}

/* --- handles --------------------------------------------------------- */

static registry_handle *new_handle(registry *r, registry_handle *parent, reg_pos pos)
{
    registry_handle *h = (registry_handle *)calloc(1, sizeof *h);
    if (!h)
        return NULL;
    if (parent && parent->nchildren == parent->capacity) {
        const unsigned cap = parent->capacity ? parent->capacity * 2 : 4;
        registry_handle **list = (registry_handle **)realloc(parent->children, cap * sizeof *list);
        if (!list) {
            free(h);
            return NULL;
        }
        parent->children = list;
        parent->capacity = cap;
    }
    h->parent = parent;
    h->pos = pos;
    h->reg = r;
    if (parent)
        parent->children[parent->nchildren++] = h;
    return h;
}

static void free_handle(registry_handle *h)
{
    unsigned i;
    for (i = 0; i < h->nchildren; ++i)
        free_handle(h->children[i]);
    free(h->children);
    free(h);
}

/* The open child whose section entry lies at pos, or a new one. */
static registry_handle *child_at(registry_handle *h, reg_pos pos)
{
    unsigned i;
    for (i = 0; i < h->nchildren; ++i)
        if (h->children[i]->pos == pos)
            return h->children[i];
    return new_handle(h->reg, h, pos);
}

/* Moves every handle at or behind `from` by delta. A handle whose entry lay
   in the bytes that were removed is detached: a deleted section's own, and,
   in a damaged image whose entries overlap, the handles of sections that a
   removed entry covered, where the entries behind would otherwise slide
   under them. So is a handle whose header no longer lies inside the used
   part that ends at `end`, which later moves would carry outside the
   image. */
static void move_handles(registry_handle *h, reg_pos from, reg_pos delta, uint64_t end)
{
    unsigned i;
    if (h->pos != DETACHED) {
        if (h->pos >= from)
            h->pos += delta;
        else if (delta < 0 && h->pos >= from + delta)
            h->pos = DETACHED;
        if (h->pos != DETACHED && (uint64_t)h->pos + 8 > end)
            h->pos = DETACHED;
    }
    for (i = 0; i < h->nchildren; ++i)
        move_handles(h->children[i], from, delta, end);
}

/* The one routine that moves bytes: the area at pos in the handle's section
   changes from old_len to new_len bytes. The section and every section
   around it grow or shrink with it, and every handle behind the area moves
   along. Fails without a change when the image has no room or is damaged. */
static int make_room(registry_handle *h, reg_pos pos, uint64_t old_len, uint64_t new_len)
{
    registry *r = h->reg;
    const uint64_t end = used_end(r);
    const reg_pos moving = pos + (reg_pos)old_len;
    const reg_pos delta = (reg_pos)new_len - (reg_pos)old_len;
    registry_handle *s;

    if (old_len == new_len) {
        r->dirty = 1;
        return 1;
    }
    if (end > r->size || pos < 0 || (uint64_t)moving > end)
        return 0;
    for (s = h; s; s = s->parent)
        if (!attached(s) || !entry_valid(r, s->pos) || s->pos + 8 > pos)
            return 0;
    if (delta > 0 && (uint64_t)delta > r->size - end)
        return 0;
    for (s = h; s; s = s->parent)
        poke32le(r->buf + s->pos + 4, (uint32_t)((reg_pos)entry_length(r, s->pos) + delta));
    move_handles(r->root, moving, delta, (uint64_t)((reg_pos)end + delta));
    memmove(r->buf + moving + delta, r->buf + moving, (size_t)(end - (uint64_t)moving));
    r->dirty = 1;
    return 1;
}

/* --- the public functions -------------------------------------------- */

registry_handle *reg_open(void *buffer, unsigned size)
{
    registry *r;
    if (!buffer || size < 8)
        return NULL;
    r = (registry *)calloc(1, sizeof *r);
    if (!r)
        return NULL;
    r->buf = (unsigned char *)buffer;
    r->size = size;
    if (size == 8 || REG_KEY_TYPE(entry_key(r, 0)) != REG_TYPE_SECTION
        || (uint64_t)entry_length(r, 0) > (uint64_t)size - 8) {
        poke32le(r->buf, REG_ROOT_KEY);
        poke32le(r->buf + 4, 0);
        r->dirty = 1;
    }
    r->root = new_handle(r, NULL, 0);
    if (!r->root) {
        free(r);
        return NULL;
    }
    return r->root;
}

void reg_close(registry_handle *handle)
{
    registry *r;
    if (!handle)
        return;
    r = handle->reg;
    free_handle(r->root);
    free(r);
}

registry_handle *reg_find_section(registry_handle *handle, uint32_t key)
{
    reg_pos pos;
    if (!handle || !is_section_key(key))
        return NULL;
    if (key == REG_ROOT_KEY && handle->parent)
        return handle->parent;
    pos = find_entry(handle, key);
    if (pos == DETACHED)
        return NULL;
    return child_at(handle, pos);
}

registry_handle *reg_create_section(registry_handle *handle, uint32_t key)
{
    reg_pos start, end;
    registry_handle *child;
    if (!handle || !is_section_key(key) || key == REG_ROOT_KEY || !attached(handle))
        return NULL;
    child = reg_find_section(handle, key);
    if (child)
        return child;
    section_range(handle, &start, &end);
    /* The handle comes first, so that running out of memory changes nothing. */
    child = new_handle(handle->reg, handle, end);
    if (!child)
        return NULL;
    if (!make_room(handle, end, 0, 8)) {
        handle->nchildren--;
        free(child);
        return NULL;
    }
    child->pos = end; /* make_room moved it along with everything behind end */
    poke32le(handle->reg->buf + end, key);
    poke32le(handle->reg->buf + end + 4, 0);
    return child;
}

const void *reg_query_value(registry_handle *handle, uint32_t key, unsigned *length)
{
    const reg_pos pos = find_entry(handle, key);
    if (pos == DETACHED) {
        if (length)
            *length = 0;
        return NULL;
    }
    if (length)
        *length = entry_length(handle->reg, pos);
    return handle->reg->buf + pos + 8;
}

int reg_set_value(registry_handle *handle, uint32_t key, const void *data, unsigned length)
{
    registry *r;
    reg_pos pos, start, end;
    unsigned char *copy = NULL;
    const unsigned char *src = (const unsigned char *)data;
    int ok;

    if (!handle || is_section_key(key) || (key & 0xFFFFFFu) == 0 || (!data && length))
        return 0;
    r = handle->reg;
    pos = find_entry(handle, key);
    if (pos != DETACHED && entry_length(r, pos) == length
        && (length == 0 || memcmp(r->buf + pos + 8, data, length) == 0))
        return 1;
    if (!attached(handle))
        return 0;
    /* Data taken from this very image would move under our feet. */
    if (length && src < r->buf + r->size && src + length > r->buf) {
        copy = (unsigned char *)malloc(length);
        if (!copy)
            return 0;
        memcpy(copy, src, length);
        src = copy;
    }
    if (pos != DETACHED) {
        ok = make_room(handle, pos + 8, entry_length(r, pos), length);
        if (ok) {
            poke32le(r->buf + pos + 4, length);
            if (length)
                memcpy(r->buf + pos + 8, src, length);
        }
    } else {
        section_range(handle, &start, &end);
        ok = make_room(handle, end, 0, (uint64_t)length + 8);
        if (ok) {
            poke32le(r->buf + end, key);
            poke32le(r->buf + end + 4, length);
            if (length)
                memcpy(r->buf + end + 8, src, length);
        }
    }
    free(copy);
    return ok;
}

/* A deleted section's open handle lies in the removed bytes: make_room
   detaches it. */
int reg_delete(registry_handle *handle, uint32_t key)
{
    reg_pos pos;
    if (!handle)
        return 0;
    pos = find_entry(handle, key);
    if (pos == DETACHED)
        return 0;
    if (is_section_key(key) && entry_length(handle->reg, pos) != 0)
        return 0;
    return make_room(handle, pos, 8 + (uint64_t)entry_length(handle->reg, pos), 0);
}

static int count_entry(const registry *r, reg_pos pos, void *ctx)
{
    (void)r;
    (void)pos;
    ++*(unsigned *)ctx;
    return 0;
}

unsigned reg_count(registry_handle *handle)
{
    unsigned n = 0;
    walk(handle, count_entry, &n);
    return n;
}

static int at_index(const registry *r, reg_pos pos, void *ctx)
{
    unsigned *left = (unsigned *)ctx;
    (void)r;
    (void)pos;
    return (*left)-- == 0;
}

uint32_t reg_index2key(registry_handle *handle, unsigned index)
{
    const reg_pos pos = walk(handle, at_index, &index);
    return pos == DETACHED ? 0 : entry_key(handle->reg, pos);
}

struct key_search {
    uint32_t key;
    int index;
};

static int index_of_key(const registry *r, reg_pos pos, void *ctx)
{
    struct key_search *s = (struct key_search *)ctx;
    if (entry_key(r, pos) == s->key)
        return 1;
    ++s->index;
    return 0;
}

int reg_key2index(registry_handle *handle, uint32_t key)
{
    struct key_search s;
    s.key = key;
    s.index = 0;
    return walk(handle, index_of_key, &s) == DETACHED ? -1 : s.index;
}

uint32_t reg_section_key(registry_handle *handle)
{
    return attached(handle) ? entry_key(handle->reg, handle->pos) : 0;
}

int reg_is_dirty(registry_handle *handle)
{
    return handle ? handle->reg->dirty : 0;
}

void reg_set_dirty(registry_handle *handle)
{
    if (handle)
        handle->reg->dirty = 1;
}

void reg_clean(registry_handle *handle)
{
    if (handle)
        handle->reg->dirty = 0;
}

void *reg_buffer(registry_handle *handle)
{
    return handle ? handle->reg->buf : NULL;
}

unsigned reg_buffer_size(registry_handle *handle)
{
    return handle ? (unsigned)handle->reg->size : 0;
}

unsigned reg_used_size(registry_handle *handle)
{
    return handle ? (unsigned)used_end(handle->reg) : 0;
}

/* One dump line: `depth` blanks, then the text cut at 79 characters. */
static void dump_line(reg_dump_fn out, void *arg, unsigned depth, const char *text)
{
    char line[128];
    const unsigned indent = depth < 40 ? depth : 40;
    memset(line, ' ', indent);
    snprintf(line + indent, 80, "%.79s", text);
    out(arg, line);
}

static void dump_handle(const registry_handle *h, reg_dump_fn out, void *arg, unsigned depth)
{
    char text[256];
    unsigned i;
    const int on = attached(h);
    snprintf(text, sizeof text, "Handle %p: parent=%p key=0x%08X section=%p:%u", (const void *)h,
             (const void *)h->parent, on ? (unsigned)entry_key(h->reg, h->pos) : 0u,
             on ? (const void *)(h->reg->buf + h->pos) : NULL,
             on ? (unsigned)entry_length(h->reg, h->pos) : 0u);
    dump_line(out, arg, depth, text);
    for (i = 0; i < h->nchildren; ++i)
        dump_handle(h->children[i], out, arg, depth + 1);
}

void reg_dump(registry_handle *handle, reg_dump_fn out, void *arg)
{
    char text[256];
    const registry *r;
    if (!handle || !out)
        return;
    r = handle->reg;
    snprintf(text, sizeof text, "Registry %p: buf=%p:%lu dirty=%d", (const void *)r, (const void *)r->buf,
             (unsigned long)r->size, r->dirty);
    dump_line(out, arg, 0, text);
    dump_handle(r->root, out, arg, 1);
}
