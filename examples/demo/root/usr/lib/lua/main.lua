-- Demo application: shows the controller's state and reacts to its messages.
#include "vantrel.lh"
#include "mtd16.lh"
#include "demo.lh"

mtd16 = mtd16 or {}
dofile("/usr/lib/lua/mtd16.lua")
local menu = dofile("/usr/lib/lua/ui/menu.lua")

print(tr("Vantrel Z7 demo, SDK %d.%d"):format(VANTREL_SDK_MAJOR, VANTREL_SDK_MINOR))

local function describe(mode, flags, temperature)
  local names = {}
  for name, mask in pairs(mtd16.lutBitFlags) do
    if flags & mask ~= 0 then names[#names + 1] = name end
  end
#if ENU_Mode_Auto == 2
  if mode == ENU_Mode_Auto then
    names[#names + 1] = tr("automatic")
  end
#endif
  if temperature > DEMO_TEMPERATURE_LIMIT then
    names[#names + 1] = tr("too hot")
  end
  return string.format("%s %d C", table.concat(names, ", "), CELSIUS(temperature))
end

-- One request per poll interval; answers arrive as Status messages.
local request = { tag = MSG_GetStatus }
local led = LED_BLINK
menu.show(describe(mtd16.lutMode.Auto, MSK_Flags_Ready, 215), led, request, DEMO_POLL_MS)
