#pragma once

/// Gives every script state made from now on the application's script API: the globals, then the
/// control bindings. The application calls it once at start; calling it again changes nothing.
void ZBInstallScriptAPI();
