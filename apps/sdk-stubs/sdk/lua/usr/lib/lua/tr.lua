-- Stand-in SDK: translation lookup. Texts without a translation stay as they are.
tr = setmetatable({ _translation_base_dir = "/usr/lib/lua" }, {
  __call = function(_, text) return text end,
})
return tr
