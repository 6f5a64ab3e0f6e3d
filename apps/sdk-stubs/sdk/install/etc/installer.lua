-- Stand-in SDK: the installer copies /usr/share/firmware.kzf to the flash.
print("installing /usr/share/firmware.kzf")
