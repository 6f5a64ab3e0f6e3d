-- The demo's one screen.
#include "vantrel.lh"

local menu = {}

function menu.show(state, led, request, interval)
  print(tr("State: ") .. state)
  if led == LED_BLINK then
    print(tr("Waiting for the controller"))
  end
  print(string.format("request 0x%04X every %d ms", request.tag, interval))
end

return menu
