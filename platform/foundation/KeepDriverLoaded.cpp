/*
 * In address or thread sanitizer builds only, finds loaded modules whose names end in "_dri.so" or
 * contain "libgallium". It reopens each with RTLD_NOLOAD so nothing new is loaded, and with
 * RTLD_NODELETE so the module stays mapped. In other builds the function body is empty.
 */
#include "platform/foundation/KeepDriverLoaded.h"

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define WZ_KEEP_DRIVER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define WZ_KEEP_DRIVER 1
#endif
#endif

#ifdef WZ_KEEP_DRIVER
#include <dlfcn.h>
#include <link.h>

#include <atomic>
#include <string>
#include <string_view>
#include <vector>
#endif

namespace wz {

void keepGraphicsDriverLoaded()
{
#ifdef WZ_KEEP_DRIVER
    // Once any driver has been pinned, later calls return at once. A call that pins none leaves
    // kept false, so the next call walks the modules again.
    static std::atomic<bool> kept{false};
    if (kept.load(std::memory_order_acquire))
        return;
    std::vector<std::string> drivers;
    dl_iterate_phdr(
        [](dl_phdr_info *info, size_t, void *out) {
            const std::string_view name = info->dlpi_name ? info->dlpi_name : "";
            if (name.ends_with("_dri.so") || name.find("libgallium") != std::string_view::npos)
                static_cast<std::vector<std::string> *>(out)->emplace_back(name);
            return 0;
        },
        &drivers);
    // Opened again outside the walk (which holds the loader's lock): only
    // already loaded modules, each marked never to be unloaded.
    for (const std::string &d : drivers)
        if (dlopen(d.c_str(), RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE))
            kept.store(true, std::memory_order_release);
#endif
}

}  // namespace wz
