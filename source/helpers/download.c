/*
 * Fetches web resources into files or memory, and finds the folders and file names under which
 * such data is cached. A download passes the URL checks, gets a fresh temp file, runs one curl
 * transfer into it and ends with the file kept or deleted. The transfer limits, the budget total
 * and the folder table are process-wide and used under the shared lock, while the running online
 * budget is thread-local. Its begin and end calls must pair up on the same thread, because a
 * transfer reads the time left from there. A folder is made on first use.
 */
#include "download.h"

#include "util-ossl.h"
#include "utils.h"

#include "norbex_c_entries.h"

#include <curl/curl.h>

#include <errno.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <strings.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

/* Cache file names above this length are replaced by their digest. */
#define FNK_CACHE_NAME_MAX 200
#define FNK_FAILED_URLS 50

typedef struct
{
	long connect_ms;
	long total_ms;
	long max_bytes;
} fnk_download_limits;

/* Guarded by the shared lock, like the folders below. */
static fnk_download_limits fnk_limits = { 10000, 30000, 10L * 1024 * 1024 };
static fnk_ring_entry err_record_url[FNK_FAILED_URLS];
static int err_record_index;
static long fnk_budget_ms = 10000;

typedef struct
{
	/* Count of open begin calls; the deadline has a meaning while this is above 0. */
	int depth;
	int64_t deadline;
} fnk_online_budget;

static _Thread_local fnk_online_budget fnk_budget;

typedef struct
{
	FILE *file;
	size_t written;
	size_t max_bytes;
} fnk_download_sink;

char *get_local_appdata_path(char *buf, size_t size)
{
	ssize_t len;
	char *slash;

	if (!buf || size < 2)
		return NULL;
	len = readlink("/proc/self/exe", buf, size);
	/* readlink adds no terminator and cuts silently, so a result that fills the buffer counts as
	   too long; a shorter one leaves a byte for the zero. "/opt/app/viewer" ends up as "/opt/app". */
	if (len <= 0 || (size_t)len >= size)
		return NULL;
	buf[len] = 0;
	slash = strrchr(buf, '/');
	if (!slash)
		return NULL;
	*slash = 0;
	return buf;
}

/* Adds no separator, so one of the parts must bring the slash. snprintf returns the length the
   whole text needs, hence a value of size or more means truncation and gives 0. */
static int fnk_join(char *out, size_t size, const char *folder, const char *name)
{
	int n = snprintf(out, size, "%s%s", folder, name);

	return n > 0 && (size_t)n < size;
}

/* Appends text to the path in buf; 0 when it does not fit. */
static int fnk_append(char *buf, size_t size, const char *text)
{
	size_t len = strlen(buf), add = strlen(text);

	if (len + add >= size)
		return 0;
	memcpy(buf + len, text, add + 1);
	return 1;
}

/* A folder that exists (made with mode when missing) and that this process may write into. */
static int fnk_make_folder(const char *path, mode_t mode)
{
	struct stat st;

	/* An existing entry passes here because stat below tells a folder from a file. mkdir makes a
	   single level, so the parent must already exist. */
	if (mkdir(path, mode) != 0 && errno != EEXIST)
		return 0;
	return stat(path, &st) == 0 && S_ISDIR(st.st_mode) && access(path, W_OK | X_OK) == 0;
}

/* base + "/Config" + sub + "/" into buf, each folder made on the way. */
static char *fnk_cache_folder(char *buf, size_t size, const char *base, const char *sub, mode_t mode)
{
	if (!fnk_join(buf, size, base, "/Config") || !fnk_make_folder(buf, mode) || !fnk_append(buf, size, sub)
		|| !fnk_make_folder(buf, mode) || !fnk_append(buf, size, "/"))
		return NULL;
	return buf;
}

/* $XDG_CACHE_HOME/fennick, or ~/.cache/fennick, made private when missing. */
static char *fnk_user_cache_base(char *buf, size_t size)
{
	const char *xdg = getenv("XDG_CACHE_HOME");
	const char *home = getenv("HOME");
	int ok = 0;

	/* A relative value is ignored, as it would depend on the working directory. With HOME=/home/u
	   and no XDG_CACHE_HOME, /home/u/.cache and then /home/u/.cache/fennick are made. */
	if (xdg && xdg[0] == '/')
		ok = fnk_join(buf, size, xdg, "");
	else if (home && home[0] == '/')
		ok = fnk_join(buf, size, home, "/.cache");
	if (!ok || !fnk_make_folder(buf, 0700) || !fnk_append(buf, size, "/fennick") || !fnk_make_folder(buf, 0700))
		return NULL;
	return buf;
}

/* Accepts a single path component after a slash: "/AIA" passes, while "/", "/a/b", "/." and "/.."
   fail, which keeps the folder directly below Config. */
static int fnk_plain_sub(const char *sub)
{
	return sub && sub[0] == '/' && sub[1] && !strchr(sub + 1, '/') && strcmp(sub, "/.") != 0
		&& strcmp(sub, "/..") != 0;
}

char *fnk_config_path_in(char *buf, size_t size, const char *program_folder, const char *sub)
{
	char base[FNK_PATH_SIZE];

	if (!buf || !fnk_plain_sub(sub))
		return NULL;
	/* The umask narrows this mode. When a step fails, buf may hold a partial path, which the user
	   cache attempt below overwrites from the start. */
	if (program_folder && fnk_cache_folder(buf, size, program_folder, sub, 0777))
		return buf;
	if (fnk_user_cache_base(base, sizeof(base)) && fnk_cache_folder(buf, size, base, sub, 0700))
		return buf;
	return NULL;
}

char *get_config_path(char *buf, size_t size, const char *sub)
{
	char program[FNK_PATH_SIZE];

	return fnk_config_path_in(buf, size, get_local_appdata_path(program, sizeof(program)), sub);
}

typedef struct
{
	const char *sub;
	char path[FNK_PATH_SIZE];
	int made;
} fnk_cache_folder_s;

static fnk_cache_folder_s fnk_aia = { "/AIA", "", 0 };
static fnk_cache_folder_s fnk_crls = { "/Crls", "", 0 };
static fnk_cache_folder_s fnk_ocsps = { "/Ocsps", "", 0 };
static fnk_cache_folder_s fnk_temp = { "/Temp", "", 0 };

/* Made on the first call that succeeds; the path does not change after that. */
static const char *fnk_folder(fnk_cache_folder_s *folder)
{
	const char *path;

	/* Held while the folder is made, so two threads can't write the same path buffer at once. A
	   failure leaves made at 0, and the next call tries again. */
	fnk_shared_lock();
	if (!folder->made)
		folder->made = get_config_path(folder->path, sizeof(folder->path), folder->sub) != NULL;
	path = folder->made ? folder->path : NULL;
	fnk_shared_unlock();
	return path;
}

const char *get_aias_path(void)
{
	return fnk_folder(&fnk_aia);
}

const char *get_crls_path(void)
{
	return fnk_folder(&fnk_crls);
}

const char *get_ocsps_path(void)
{
	return fnk_folder(&fnk_ocsps);
}

const char *get_temp_path(void)
{
	return fnk_folder(&fnk_temp);
}

int fnk_cache_file_path(const char *folder, const char *key, char *out, size_t size)
{
	char name[FNK_CACHE_NAME_MAX + 1];

	/* "." and ".." would name the folder itself or its parent instead of a file in it. */
	if (!folder || !key || !out || !*key || strcmp(key, ".") == 0 || strcmp(key, "..") == 0)
		return 0;
	/* The readable name is tried first; if it doesn't fit the name buffer or the whole path
	   doesn't fit out, the digest gets a try. */
	if (make_name_legal(key, name, sizeof(name)) && fnk_join(out, size, folder, name))
		return 1;
	return fnk_hash_text(key, name, sizeof(name)) && fnk_join(out, size, folder, name);
}

void fnk_download_set_limits(long connect_ms, long total_ms, long max_bytes)
{
	fnk_shared_lock();
	fnk_limits.connect_ms = connect_ms;
	fnk_limits.total_ms = total_ms;
	fnk_limits.max_bytes = max_bytes;
	fnk_shared_unlock();
}

void fnk_online_set_budget(long total_ms)
{
	fnk_shared_lock();
	fnk_budget_ms = total_ms > 0 ? total_ms : 0;
	fnk_shared_unlock();
}

static int64_t fnk_monotonic_ms(void)
{
	struct timespec now;

	clock_gettime(CLOCK_MONOTONIC, &now);
	return (int64_t)now.tv_sec * 1000 + now.tv_nsec / 1000000;
}

void fnk_online_budget_begin(void)
{
	long total;

	/* A nested call just raises the depth and keeps the outer deadline, so inner steps can't
	   extend the time. */
	if (fnk_budget.depth++ > 0)
		return;
	fnk_shared_lock();
	total = fnk_budget_ms;
	fnk_shared_unlock();
	/* The total is read once per budget: changing it later doesn't move a running deadline, and a
	   total of 0 gives a budget that is spent at once. */
	fnk_budget.deadline = fnk_monotonic_ms() + total;
}

void fnk_online_budget_end(void)
{
	/* An end without a begin changes nothing, so the depth can't become negative. */
	if (fnk_budget.depth > 0 && --fnk_budget.depth == 0)
		fnk_budget.deadline = 0;
}

int64_t fnk_online_deadline(void)
{
	return fnk_budget.depth > 0 ? fnk_budget.deadline : 0;
}

long fnk_online_left(void)
{
	int64_t left;

	if (fnk_budget.depth == 0)
		return -1;
	left = fnk_budget.deadline - fnk_monotonic_ms();
	return left > 0 ? (long)left : 0;
}

/* A limit cut to what the running budget leaves; never 0, which the transfer takes for none. */
static long fnk_within_budget(long limit_ms, long left)
{
	/* With 4000 ms left, a limit of 30000 becomes 4000 and one of 3000 stays. A limit of 0 also
	   becomes 4000, and with no budget (-1) the limit passes unchanged. */
	if (left < 0 || (limit_ms > 0 && limit_ms <= left))
		return limit_ms;
	return left > 0 ? left : 1;
}

static size_t write_data(char *data, size_t size, size_t count, void *target)
{
	fnk_download_sink *sink = target;
	size_t bytes;

	if (size && count > SIZE_MAX / size)
		return 0;
	bytes = size * count;
	/* written never exceeds max_bytes, so the subtraction can't wrap. Returning fewer bytes than
	   offered makes curl abort the transfer with an error. */
	if (bytes > sink->max_bytes - sink->written || fwrite(data, 1, bytes, sink->file) != bytes)
		return 0;
	sink->written += bytes;
	return bytes;
}

static int fnk_is_web_url(const char *url)
{
	return strncasecmp(url, "http://", 7) == 0 || strncasecmp(url, "https://", 8) == 0;
}

static int fnk_transfer(const char *url, FILE *file)
{
	fnk_download_limits limits;
	fnk_download_sink sink = { file, 0, 0 };
	CURLcode rc = CURLE_FAILED_INIT;
	CURL *curl;
	/* Taken once, so that the connect and total limits are cut against the same remaining time. */
	long left = fnk_online_left();

	fnk_shared_lock();
	limits = fnk_limits;
	fnk_shared_unlock();
	limits.connect_ms = fnk_within_budget(limits.connect_ms, left);
	limits.total_ms = fnk_within_budget(limits.total_ms, left);
	/* curl's own size option can reject a body whose length is announced; write_data enforces this
	   bound on the bytes that really arrive. At 0 it refuses any body. */
	sink.max_bytes = limits.max_bytes > 0 ? (size_t)limits.max_bytes : 0;
	if (!norbex_curl_init() || !(curl = curl_easy_init()))
		return 0;
	/* Addresses come from certificates: nothing but plain web transfers, bounded in time and size. */
	if (curl_easy_setopt(curl, CURLOPT_URL, url) == CURLE_OK
		&& curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https") == CURLE_OK
		&& curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 0L) == CURLE_OK
		&& curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L) == CURLE_OK
		&& curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, limits.connect_ms) == CURLE_OK
		&& curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, limits.total_ms) == CURLE_OK
		&& curl_easy_setopt(curl, CURLOPT_MAXFILESIZE_LARGE, (curl_off_t)sink.max_bytes) == CURLE_OK
		&& curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, write_data) == CURLE_OK
		&& curl_easy_setopt(curl, CURLOPT_WRITEDATA, &sink) == CURLE_OK)
		rc = curl_easy_perform(curl);
	curl_easy_cleanup(curl);
	return rc == CURLE_OK;
}

/* Removes a file that failed and clears its path. */
static int fnk_discard(char *path)
{
	if (path[0])
		unlink(path);
	path[0] = 0;
	return 0;
}

int download_to_file(const char *url, char *out, size_t size)
{
	const char *temp;
	FILE *file;
	int fd, ok;

	/* These checks come before a file exists, so a refused URL, a spent budget or a remembered
	   failure leaves nothing to remove. */
	if (!url || !out || !fnk_is_web_url(url) || fnk_online_left() == 0
		|| is_exist_in_array(err_record_url, FNK_FAILED_URLS, url))
		return 0;
	temp = get_temp_path();
	if (!temp || !fnk_join(out, size, temp, "temp-XXXXXX"))
		return 0;
	/* mkstemp replaces the X characters in out with a unique suffix and creates the file, so
	   parallel downloads get separate files. */
	fd = mkstemp(out);
	if (fd < 0)
	{
		out[0] = 0;
		return 0;
	}
	file = fdopen(fd, "wb");
	if (!file)
	{
		/* The stream doesn't own the descriptor when fdopen fails, so it has to be closed here. */
		close(fd);
		return fnk_discard(out);
	}
	ok = fnk_transfer(url, file);
	/* fclose stands first so that it runs after a failed transfer too; it can also report a write
	   error that appears when buffered data is flushed. */
	ok = fclose(file) == 0 && ok;
	if (ok)
		return 1;
	/* A transfer the budget cut short says nothing about the address. */
	if (fnk_online_left() != 0)
		add_to_array(err_record_url, FNK_FAILED_URLS, &err_record_index, url);
	return fnk_discard(out);
}

/* The whole file into a new buffer; nothing for an empty or unreadable file. */
static void fnk_read_file(const char *path, unsigned char **out, int *out_len)
{
	FILE *file = fopen(path, "rb");
	unsigned char *data = NULL;
	long len;

	if (!file)
		return;
	if (fseek(file, 0, SEEK_END) == 0 && (len = ftell(file)) > 0 && len < INT32_MAX && fseek(file, 0, SEEK_SET) == 0
		&& (data = malloc((size_t)len)) && fread(data, 1, (size_t)len, file) == (size_t)len)
	{
		*out = data;
		*out_len = (int)len;
		/* The caller owns the buffer now; clearing the pointer turns the free below into a no-op,
		   while a failed read still releases its buffer. */
		data = NULL;
	}
	free(data);
	fclose(file);
}

int download(const char *url, unsigned char **out, int *out_len)
{
	char path[FNK_PATH_SIZE];

	if (out && out_len && download_to_file(url, path, sizeof(path)))
	{
		/* The temp file is removed whether or not reading works; callers recognise success by the
		   outputs, not by the return value. */
		fnk_read_file(path, out, out_len);
		unlink(path);
	}
	return 0;
}
