/*
 * Compiles the named layouts and variants with xkbcommon and returns the keymap's text, or an
 * empty array when the context, the compilation or the writing fails.
 */
#include "keymaps.h"

#include <xkbcommon/xkbcommon.h>

#include <cstdlib>

namespace tarnwick::test {

QByteArray keymapText(const char *layouts, const char *variants)
{
    // The environment's XKB settings must not change the keymap a test asks for.
    xkb_context *context = xkb_context_new(XKB_CONTEXT_NO_ENVIRONMENT_NAMES);
    if (!context)
        return {};
    xkb_rule_names names{};
    names.layout = layouts;
    names.variant = variants;
    QByteArray text;
    if (xkb_keymap *keymap =
            xkb_keymap_new_from_names(context, &names, XKB_KEYMAP_COMPILE_NO_FLAGS)) {
        // xkbcommon allocates this string for the caller, so it is copied first and then released
        // with free.
        if (char *written = xkb_keymap_get_as_string(keymap, XKB_KEYMAP_FORMAT_TEXT_V1)) {
            text = QByteArray(written);
            std::free(written);
        }
        xkb_keymap_unref(keymap);
    }
    xkb_context_unref(context);
    return text;
}

} // namespace tarnwick::test
