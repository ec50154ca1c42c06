#ifndef FENNICK_HELPERS_UTILS_H
#define FENNICK_HELPERS_UTILS_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* One ring entry: texts up to 259 bytes are kept as they are, longer ones by their digest
 * (fnk_hash_text), so that two long texts never share an entry by a common beginning. */
#define FNK_RING_ENTRY_SIZE 260

typedef char fnk_ring_entry[FNK_RING_ENTRY_SIZE];

/* The process-wide lock of the PDF layer's shared rings, cache folders and cache files (signature
 * checks also run on other threads). The ring functions take it themselves; a caller holds it
 * around a look-up and the write that depends on it. The holding thread may take it again. */
void fnk_shared_lock(void);
void fnk_shared_unlock(void);

/* 1 when one of the used entries (up to the first empty one) holds the text, else 0. */
int is_exist_in_array(const fnk_ring_entry *ring, int count, const char *text);
/* Stores the text at *index and advances *index, wrapping to 0 after the last entry. */
void add_to_array(fnk_ring_entry *ring, int count, int *index, const char *text);

/* Seconds of the local zone's distance from UTC, negative east of Greenwich; computed once. */
int64_t get_time_zone_diff(void);
/* A PDF date ("D:YYYYMMDDHHmmSS" then "Z" or a zone "+08'00'", which is applied) as seconds since
 * 1970 UTC; format scans the six numbers. 0 when the text is not such a date. */
int64_t string_to_time_t(const char *text, const char *format);

/* Standard Base64 without line breaks. *capacity: room in output on entry, the full length
 * produced on return; a capacity too small zeroes the room and writes nothing else. */
char *base64_encode(const unsigned char *data, int length, char *output, int *capacity);
/* Stops at the end, at "=" or at a character outside the alphabet; line breaks are skipped. */
unsigned char *base64_decode(const char *text, int length, unsigned char *output, int *capacity);

/* A copy of source with each of \ / : * ? < > | replaced by "_"; NULL when it does not fit. */
char *make_name_legal(const char *source, char *destination, size_t size);

#ifdef __cplusplus
}
#endif

#endif
