#pragma once
// What the web-process extension and the shell say to each other.

namespace webshell::gtk {

// Web process to shell, with a reply. Parameters "(sss)": operation, arguments as JSON text, and
// the URI of the frame whose script made the call, read by the extension from WebKit.
inline constexpr char kInvokeMessage[] = "webshell.invoke";
// The reply's parameters "(bs)": true and the result as JSON text, or false and an error message.
inline constexpr char kReplyMessage[] = "webshell.reply";
inline constexpr char kReplyType[] = "(bs)";
inline constexpr char kInvokeType[] = "(sss)";
// Initialisation data of the extension "(sas)": the bridge's global name, and the origins whose
// pages get the link-click listener.
inline constexpr char kSettingsType[] = "(sas)";

}  // namespace webshell::gtk
