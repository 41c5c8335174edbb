/* Lua 5.4 with its libraries but os and package (base, coroutine, table, io, string, math,
 * utf8) runs the script lua_script.lua, embedded, and prints what it prints. */
#include <stdio.h>

#include "lauxlib.h"
#include "lua.h"
#include "lualib.h"
#include "lua_script.h"
#include "shim.h"

static const luaL_Reg libraries[] = {
    {LUA_GNAME, luaopen_base},          {LUA_COLIBNAME, luaopen_coroutine}, {LUA_TABLIBNAME, luaopen_table},
    {LUA_IOLIBNAME, luaopen_io},        {LUA_STRLIBNAME, luaopen_string},   {LUA_MATHLIBNAME, luaopen_math},
    {LUA_UTF8LIBNAME, luaopen_utf8},
};

static void open_libraries(lua_State *L) {
  for (size_t i = 0; i < sizeof libraries / sizeof libraries[0]; ++i) {
    luaL_requiref(L, libraries[i].name, libraries[i].func, 1);
    lua_pop(L, 1);
  }
}

int main(void) {
  shim_begin();
  lua_State *L = luaL_newstate();
  if (L == NULL) {
    printf("no memory for Lua\n");
    return 1;
  }
  open_libraries(L);
  int status = luaL_loadbuffer(L, (const char *)lua_script, sizeof lua_script, "=script");
  if (status == LUA_OK) status = lua_pcall(L, 0, 0, 0);
  if (status != LUA_OK) printf("error %d: %s\n", status, lua_tostring(L, -1));
  lua_close(L);
  printf("Lua finished with status %d\n", status);
  return status;
}
