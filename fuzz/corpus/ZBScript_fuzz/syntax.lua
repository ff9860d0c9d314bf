function init(
  local = 
