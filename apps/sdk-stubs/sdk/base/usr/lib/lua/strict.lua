-- Stand-in SDK: makes reads of undeclared globals an error.
local mt = getmetatable(_G) or {}
mt.__index = function(_, name)
  error("variable '" .. tostring(name) .. "' is not declared", 2)
end
setmetatable(_G, mt)
