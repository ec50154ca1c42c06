#ifndef FENNICK_HELPERS_DOWNLOAD_H
#define FENNICK_HELPERS_DOWNLOAD_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Room for the paths of the cache folders, their files and downloads. */
#define FNK_PATH_SIZE 4096

/* The folder of the running program (no trailing "/"); NULL when unknown or too long. */
char *get_local_appdata_path(char *buf, size_t size);

/* The cache folder "Config" + sub (such as "/AIA") of the program folder, made when missing, with a
 * trailing "/". When that cannot be made or written, the same below the user's cache folder
 * ($XDG_CACHE_HOME or ~/.cache, + "/fennick", mode 0700). NULL when neither can be made. */
char *get_config_path(char *buf, size_t size, const char *sub);
/* The same for a given program folder. */
char *fnk_config_path_in(char *buf, size_t size, const char *program_folder, const char *sub);

/* The cache folders "AIA", "Crls", "Ocsps" and "Temp" (downloads); NULL while none can be made,
 * and then nothing is cached. */
const char *get_aias_path(void);
const char *get_crls_path(void);
const char *get_ocsps_path(void);
const char *get_temp_path(void);

/* The cache file of key (a URL, or a URL and a serial) in folder: the key made a legal file name,
 * or its digest when that is long. 1 on success; 0 for no folder, an empty key, "." or "..", or a
 * path that does not fit. */
int fnk_cache_file_path(const char *folder, const char *key, char *out, size_t size);

/* Transfer limits of the downloads: connect and total time in milliseconds and the largest body.
 * Defaults 10 s, 30 s and 10 MB. */
void fnk_download_set_limits(long connect_ms, long total_ms, long max_bytes);

/* A budget for all online waiting of one verification (downloads and OCSP exchanges) on the
 * calling thread: fnk_online_budget_begin starts it when none runs (nested calls share the outer
 * one), fnk_online_budget_end ends it with the outermost call. The total is process-wide,
 * default 10000 ms. */
void fnk_online_set_budget(long total_ms);
void fnk_online_budget_begin(void);
void fnk_online_budget_end(void);
/* Where the calling thread's budget ends, in milliseconds of CLOCK_MONOTONIC; 0 when none runs. */
int64_t fnk_online_deadline(void);
/* Milliseconds left of the calling thread's budget: -1 when none runs, 0 when spent. */
long fnk_online_left(void);

/* Fetches an http or https URL (no redirects) into a new file "temp-XXXXXX" of the Temp folder
 * and writes its path to out. 1 on success. A failed transfer deletes the file and marks the URL:
 * it is not tried again while it stays among the last 50 failures. A running online budget cuts
 * the transfer's times; a spent one fetches nothing, and a transfer it ended marks nothing. */
int download_to_file(const char *url, char *out, size_t size);

/* download_to_file, then the body in a new malloc'ed *out of *out_len bytes (unchanged on failure
 * or an empty body); the file is deleted. Always 0. */
int download(const char *url, unsigned char **out, int *out_len);

#ifdef __cplusplus
}
#endif

#endif
