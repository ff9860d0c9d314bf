a = require("missing")
print(tostring(self), tostring(root), os.time(), os.date("%Y"))
