/*
 * Helpers for remembering texts in fixed-size rings, reading PDF dates, coding Base64 and making
 * file names. The ring functions turn a text into its key first and then take one process-wide
 * lock, which callers can also hold across a look-up and a store. The lock and the zone difference
 * are set up on first use through pthread_once. The other functions work on their arguments alone.
 */
#include "utils.h"

#include "util-ossl.h"

#include <pthread.h>
#include <stdio.h>
#include <string.h>
#include <time.h>

static pthread_once_t fnk_lock_once = PTHREAD_ONCE_INIT;
static pthread_mutex_t fnk_lock;

/* The lock is recursive because the ring functions take it again when their caller already holds
   it; a plain mutex would deadlock there. */
static void fnk_init_lock(void)
{
	pthread_mutexattr_t attr;

	pthread_mutexattr_init(&attr);
	pthread_mutexattr_settype(&attr, PTHREAD_MUTEX_RECURSIVE);
	pthread_mutex_init(&fnk_lock, &attr);
	pthread_mutexattr_destroy(&attr);
}

void fnk_shared_lock(void)
{
	pthread_once(&fnk_lock_once, fnk_init_lock);
	pthread_mutex_lock(&fnk_lock);
}

void fnk_shared_unlock(void)
{
	pthread_mutex_unlock(&fnk_lock);
}

/* The form a text takes in a ring entry; 0 when it has none. */
static int fnk_ring_key(const char *text, fnk_ring_entry key)
{
	size_t len;

	if (!text)
		return 0;
	len = strlen(text);
	/* A text of 259 bytes just fits with its zero; from 260 bytes on the digest form is used.
	   Storing and searching both go through here, so their keys agree. */
	if (len < FNK_RING_ENTRY_SIZE)
	{
		memcpy(key, text, len + 1);
		return 1;
	}
	return fnk_hash_text(text, key, FNK_RING_ENTRY_SIZE);
}

int is_exist_in_array(const fnk_ring_entry *ring, int count, const char *text)
{
	fnk_ring_entry key;
	int found = 0;
	int i;

	if (!ring || count <= 0 || !fnk_ring_key(text, key))
		return 0;
	fnk_shared_lock();
	for (i = 0; i < count && ring[i][0] && !found; i++)
		found = strcmp(ring[i], key) == 0;
	fnk_shared_unlock();
	return found;
}

void add_to_array(fnk_ring_entry *ring, int count, int *index, const char *text)
{
	fnk_ring_entry key;

	if (!ring || count <= 0 || !index || !fnk_ring_key(text, key))
		return;
	fnk_shared_lock();
	/* An index outside the ring restarts at 0. With count 3, a store at index 2 moves *index back
	   to 0, so the oldest entry is overwritten next. */
	if (*index < 0 || *index >= count)
		*index = 0;
	memcpy(ring[*index], key, sizeof(key));
	*index = (*index + 1) % count;
	fnk_shared_unlock();
}

static pthread_once_t fnk_zone_once = PTHREAD_ONCE_INIT;
static int64_t fnk_zone_diff;

static void fnk_init_zone_diff(void)
{
	time_t now = time(NULL);
	struct tm utc;

	if (!gmtime_r(&now, &utc))
		return;
	/* mktime reads the UTC fields as local time, and -1 lets it work out daylight saving. Eight
	   hours east of UTC, the result lies 8 hours before now, giving -28800. */
	utc.tm_isdst = -1;
	fnk_zone_diff = (int64_t)mktime(&utc) - (int64_t)now;
}

int64_t get_time_zone_diff(void)
{
	pthread_once(&fnk_zone_once, fnk_init_zone_diff);
	return fnk_zone_diff;
}

/* The first digit is tested before the second is read, so a text that ends early is not read past
   its zero. */
static int fnk_two_digits(const char *p, int max, int *value)
{
	if (p[0] < '0' || p[0] > '9' || p[1] < '0' || p[1] > '9')
		return 0;
	*value = (p[0] - '0') * 10 + (p[1] - '0');
	return *value <= max;
}

/* A zone after the time: none or "Z" is UTC; "+HH'mm'" or "-HH'mm'" (apostrophes and minutes optional). */
static int fnk_zone_offset(const char *zone, int64_t *offset)
{
	int sign, hours, minutes = 0;

	*offset = 0;
	if (*zone == 0 || *zone == 'Z')
		return 1;
	/* For "+08'00'" the hours give 8 and the minutes 0, so the offset is 28800; "-0530" without
	   apostrophes gives -19800. */
	sign = *zone == '-' ? -1 : 1;
	if (!fnk_two_digits(zone + 1, 23, &hours))
		return 0;
	zone += 3;
	if (*zone == '\'')
		zone++;
	if (*zone)
	{
		if (!fnk_two_digits(zone, 59, &minutes))
			return 0;
		zone += 2;
		if (*zone == '\'')
			zone++;
	}
	if (*zone)
		return 0;
	*offset = sign * (int64_t)(hours * 3600 + minutes * 60);
	return 1;
}

int64_t string_to_time_t(const char *text, const char *format)
{
	char fields[32];
	const char *zone;
	struct tm tm = { 0 };
	int64_t offset;
	size_t len;
	int year, month, day, hour, minute, second;

	if (!text || !format || strlen(text) <= 1)
		return 0;
	if (strncmp(text, "D:", 2) == 0)
		text += 2;
	/* The first "+", "-" or "Z" ends the number part, so the scan cannot take a zone sign as part
	   of a number. */
	zone = text + strcspn(text, "+-Z");
	len = (size_t)(zone - text);
	if (len == 0 || len >= sizeof(fields) || !fnk_zone_offset(zone, &offset))
		return 0;
	memcpy(fields, text, len);
	fields[len] = 0;
	if (sscanf(fields, format, &year, &month, &day, &hour, &minute, &second) != 6)
		return 0;
	if (month < 1 || month > 12 || day < 1 || day > 31 || hour < 0 || hour > 23 || minute < 0 || minute > 59
		|| second < 0 || second > 59)
		return 0;
	tm.tm_year = year - 1900;
	tm.tm_mon = month - 1;
	tm.tm_mday = day;
	tm.tm_hour = hour;
	tm.tm_min = minute;
	tm.tm_sec = second;
	/* The fields are in the text's own zone, so its offset is subtracted: 12:00:00 with +08'00'
	   becomes 04:00:00 UTC. */
	return (int64_t)timegm(&tm) - offset;
}

static const char fnk_base64_alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

/* Finishes a Base64 output: the full length is reported; a room too small is zeroed. */
static void fnk_base64_finish(void *output, int room, int produced, int *capacity)
{
	if (room > 0 && room < produced)
		memset(output, 0, (size_t)room);
	*capacity = produced;
}

char *base64_encode(const unsigned char *data, int length, char *output, int *capacity)
{
	int room, produced = 0, i, k;

	if (!capacity)
		return output;
	/* Without an output the room is 0, so the loop just counts and *capacity returns the size
	   needed. No terminating zero is written or counted. */
	room = output ? *capacity : 0;
	for (i = 0; data && i < length; i += 3)
	{
		unsigned int group = (unsigned int)data[i] << 16;
		int left = length - i < 3 ? length - i : 3;
		char quad[4];

		if (left > 1)
			group |= (unsigned int)data[i + 1] << 8;
		if (left > 2)
			group |= data[i + 2];
		/* left bytes fill left + 1 characters and "=" pads the rest. The single byte 0x41 gives
		   the values 16 and 16, thus "QQ==". */
		for (k = 0; k < 4; k++)
			quad[k] = k <= left ? fnk_base64_alphabet[(group >> (18 - 6 * k)) & 63] : '=';
		for (k = 0; k < 4; k++, produced++)
			if (produced < room)
				output[produced] = quad[k];
	}
	fnk_base64_finish(output, room, produced, capacity);
	return output;
}

static int fnk_base64_value(char c)
{
	/* strchr also finds the terminating zero, so without the test a zero byte would get the value
	   64. */
	const char *at = c ? strchr(fnk_base64_alphabet, c) : NULL;

	return at ? (int)(at - fnk_base64_alphabet) : -1;
}

unsigned char *base64_decode(const char *text, int length, unsigned char *output, int *capacity)
{
	unsigned int group = 0;
	int room, produced = 0, count = 0, i, k;

	if (!capacity)
		return output;
	room = output ? *capacity : 0;
	for (i = 0; text && i < length; i++)
	{
		int value;

		if (text[i] == '\r' || text[i] == '\n')
			continue;
		value = fnk_base64_value(text[i]);
		if (value < 0)
			break;
		group = group << 6 | (unsigned int)value;
		if (++count < 4)
			continue;
		for (k = 0; k < 3; k++, produced++)
			if (produced < room)
				output[produced] = (unsigned char)(group >> (16 - 8 * k));
		group = 0;
		count = 0;
	}
	/* A last group of two or three characters carries one or two bytes. */
	group <<= 6 * (4 - count);
	/* For "QQ==" the loop stops at "=" with count 2 and group 0x410; the shift by 12 makes it
	   0x410000, and one byte, 0x41, comes out. */
	for (k = 0; k < count - 1; k++, produced++)
		if (produced < room)
			output[produced] = (unsigned char)(group >> (16 - 8 * k));
	fnk_base64_finish(output, room, produced, capacity);
	return output;
}

char *make_name_legal(const char *source, char *destination, size_t size)
{
	size_t len, i;

	if (!source || !destination)
		return NULL;
	len = strlen(source);
	if (len >= size)
		return NULL;
	/* The loop includes the terminating zero, which strchr would match too; the test on source[i]
	   keeps it from becoming "_". */
	for (i = 0; i <= len; i++)
		destination[i] = source[i] && strchr("\\/:*?<>|", source[i]) ? '_' : source[i];
	return destination;
}
