#pragma once

// CLAP extensions that the 1.1.1 headers on this system lack: audio-ports-config, posix-fd-support
// and log. The structures follow the stable CLAP 1.x ABI field for field, so a host built against
// newer headers exchanges exactly these layouts. Where newer headers are installed they are used
// instead.

#include <clap/plugin.h>
#include <clap/string-sizes.h>

#if __has_include(<clap/ext/audio-ports-config.h>)
 #include <clap/ext/audio-ports-config.h>
#else
static CLAP_CONSTEXPR const char CLAP_EXT_AUDIO_PORTS_CONFIG[] = "clap.audio-ports-config";

extern "C" {
// One complete port arrangement the plug-in offers; the host picks one while the plug-in is
// deactivated.
typedef struct clap_audio_ports_config {
   clap_id id;
   char    name[CLAP_NAME_SIZE];

   uint32_t input_port_count;
   uint32_t output_port_count;

   bool        has_main_input;
   uint32_t    main_input_channel_count;
   const char *main_input_port_type;

   bool        has_main_output;
   uint32_t    main_output_channel_count;
   const char *main_output_port_type;
} clap_audio_ports_config_t;

typedef struct clap_plugin_audio_ports_config {
   // [main-thread]
   uint32_t(CLAP_ABI *count)(const clap_plugin_t *plugin);
   // [main-thread]
   bool(CLAP_ABI *get)(const clap_plugin_t       *plugin,
                       uint32_t                   index,
                       clap_audio_ports_config_t *config);
   // [main-thread & !active]
   bool(CLAP_ABI *select)(const clap_plugin_t *plugin, clap_id config_id);
} clap_plugin_audio_ports_config_t;

typedef struct clap_host_audio_ports_config {
   // [main-thread & !active]
   void(CLAP_ABI *rescan)(const clap_host_t *host);
} clap_host_audio_ports_config_t;
}
#endif

#if __has_include(<clap/ext/posix-fd-support.h>)
 #include <clap/ext/posix-fd-support.h>
#else
static CLAP_CONSTEXPR const char CLAP_EXT_POSIX_FD_SUPPORT[] = "clap.posix-fd-support";

extern "C" {
enum {
   CLAP_POSIX_FD_READ = 1 << 0,
   CLAP_POSIX_FD_WRITE = 1 << 1,
   CLAP_POSIX_FD_ERROR = 1 << 2,
};
typedef uint32_t clap_posix_fd_flags_t;

typedef struct clap_plugin_posix_fd_support {
   // [main-thread]
   void(CLAP_ABI *on_fd)(const clap_plugin_t *plugin, int fd, clap_posix_fd_flags_t flags);
} clap_plugin_posix_fd_support_t;

typedef struct clap_host_posix_fd_support {
   // [main-thread]
   bool(CLAP_ABI *register_fd)(const clap_host_t *host, int fd, clap_posix_fd_flags_t flags);
   // [main-thread]
   bool(CLAP_ABI *modify_fd)(const clap_host_t *host, int fd, clap_posix_fd_flags_t flags);
   // [main-thread]
   bool(CLAP_ABI *unregister_fd)(const clap_host_t *host, int fd);
} clap_host_posix_fd_support_t;
}
#endif

#if __has_include(<clap/ext/log.h>)
 #include <clap/ext/log.h>
#else
static CLAP_CONSTEXPR const char CLAP_EXT_LOG[] = "clap.log";

extern "C" {
enum {
   CLAP_LOG_DEBUG = 0,
   CLAP_LOG_INFO = 1,
   CLAP_LOG_WARNING = 2,
   CLAP_LOG_ERROR = 3,
   CLAP_LOG_FATAL = 4,
   CLAP_LOG_HOST_MISBEHAVING = 5,
   CLAP_LOG_PLUGIN_MISBEHAVING = 6,
};
typedef int32_t clap_log_severity;

typedef struct clap_host_log {
   // [thread-safe]
   void(CLAP_ABI *log)(const clap_host_t *host, clap_log_severity severity, const char *msg);
} clap_host_log_t;
}
#endif
